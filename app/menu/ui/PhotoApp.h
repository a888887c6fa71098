#pragma once

namespace px {

struct AppParts;

// The desktop photo in the program: taken from the panel's camera button and the pets' menus,
// saved under the user's pictures folder, copied and shown as a toast. Also what the pets' menus
// reach in the household.
class PhotoApp {
  public:
    // Takes a photo of the pets on the desktop now.
    static void snap();
    // Hands the pets' menus their targets once the roster is there.
    static void install(AppParts& parts);
};

} // namespace px
