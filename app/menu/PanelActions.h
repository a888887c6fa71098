#pragma once
#include "app/menu/MenuAction.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

class AppSettings;
class Cat;
class PanelHousehold;

// Carries out the panel's actions on the household. Actions that hand the screen to something
// else (treat mode, the manual laser, the photo, settings, updates) close the panel first and
// run a moment later; the others run at once and the open panel shows the new state.
class PanelActions {
  public:
    struct Collaborators {
        AppSettings& settings;
        PanelHousehold& household;
        // Every pet on the desktop, in roster order (outside ones included).
        std::function<std::vector<Cat*>()> pets;
        // Shows or hides the pet with this profile id.
        std::function<void(const std::string&)> toggleVisibility;
        std::function<void(const Cat&)> saveAffection;
        // A named system sound at a volume 0...1.
        std::function<void(std::string_view, double)> playSound;
        // The mouse pointer's x.
        std::function<double()> pointerX;
        std::function<void()> openSettings;
        std::function<void()> checkForUpdates;
        std::function<void()> quit;
    };

    // How the actions reach the panel window.
    struct Panel {
        // Closes the panel, then runs the action on the next turn of the main queue.
        std::function<void(std::function<void()>)> closeThen;
        // Closes the panel after a delay (unless it was closed or opened again meanwhile).
        std::function<void(double)> closeAfter;
        // Refreshes and refits the panel while it is open.
        std::function<void()> refreshIfOpen;
    };

    static constexpr double awayCloseDelay = 1.2;

    PanelActions(Collaborators c, Panel panel);

    void perform(const MenuAction& action);

  private:
    void toggleFountain();
    void cleanLitter();
    void callAll();
    void wakeAll();
    void come();
    void gainAffection(Cat& pet, double amount);
    void leave(std::function<void()> action);

    Collaborators c_;
    Panel panel_;
};

} // namespace px
