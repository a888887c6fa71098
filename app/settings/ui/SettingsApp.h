#pragma once
#include <functional>
#include <string_view>

class QWidget;

namespace px {

struct AppParts;
class PresenceSource;
class SettingsWindow;

// The settings window in the running program: made at its first opening on the program's settings
// record, kept (only hidden when closed) until the program ends.
namespace SettingsApp {

// Fills the start-up's entry that opens the settings window.
void install(AppParts& parts);
SettingsWindow& window();

// A settings view of its own, apart from the program's window and with models of its own, for the
// test runs' pictures: "katzen" the whole tabbed content on its first tab, or one tab alone:
// "allgemein", "konto", "tieraerzte" or "ueber". Null for any other name. The models go with the
// widget.
QWidget* snapshotView(std::string_view name);

// Parts of the program that come with their own pages or actions: the account and vets tabs, and
// the removal of everything (its button stays greyed until it is given).
std::function<QWidget*()>& accountTab();
std::function<QWidget*()>& vetsTab();
std::function<void()>& removeEverything();
// Where the pets are, for the account tab's presence sections; left out while none is given.
std::function<PresenceSource*()>& presence();
// A new account tab on the program's account (the settings window's own, or one shown alone).
QWidget* newAccountTab();

} // namespace SettingsApp

} // namespace px
