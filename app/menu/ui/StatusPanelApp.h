#pragma once
#include "app/menu/StatusMenuModel.h"

namespace px {

struct AppParts;
class PanelHousehold;
class StatusPanelController;

// Puts the status panel into the program: the status item's click opens it under the icon.
class StatusPanelApp {
  public:
    static void install(AppParts& parts);
    // The program's panel; built on first use.
    static StatusPanelController& controller();
    // The household's features the panel and the settings window reach (calling the pets, ...).
    static PanelHousehold& household();
    // What the panel's model reads of the live household (a picture's own model reads it too).
    static StatusMenuModel::Sources sources();
    // Before the application object ends: its window goes with it.
    static void shutDown();
};

} // namespace px
