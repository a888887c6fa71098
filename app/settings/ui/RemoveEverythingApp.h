#pragma once
#include "app/settings/RemoveEverything.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QMessageBox;

namespace px {

struct AppParts;

// Removing everything in the running program: the question, the removal with the program's own
// parts (account, autostart entry, folders) and its test hooks.
namespace RemoveEverything {

// The settings window's button and the onboarding window's menu ask through here; the test hook
// joins the start-up. `settingsFolder` is where every settings domain of the program lives.
void install(AppParts& parts, std::optional<std::filesystem::path> settingsFolder);

// The question as an alert, not yet shown: "Abbrechen" is the default and the answer to Escape,
// "Alles entfernen" (object name "confirmRemoval") the destructive one.
std::unique_ptr<QMessageBox> alertFor(const Question& question);
// The question as the user would see it now (signed in or not, pets or none).
std::unique_ptr<QMessageBox> makeAlert();
// Asks; confirmed, the removal starts on a later turn and the program ends with it.
void ask();
// The removal with the program's parts; a second request while one runs changes nothing.
void run();

// The hooks of the test runs, read once at launch: "PX_TEST_REMOVE_ASK" saves a picture of the
// question 4 s later, "PX_TEST_REMOVE_NOW" with "PX_TEST_REMOVE" runs the removal 6 s later.
void runIfAsked();
// Draws the question into a PNG at `path`; false when it could not be written.
bool saveAlertPicture(const std::string& path);

} // namespace RemoveEverything

} // namespace px
