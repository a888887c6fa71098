#pragma once
#include "kit/core/Error.h"
#include "kit/core/ViewState.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace px {

class AppSettings;
struct SettingsValues;

// The "Allgemein" tab's decisions: which rows are greyed out, the choices of its pickers, the
// launch-at-login switch with its error line, and the household buttons. Every control writes its
// field of the settings record at once. Main thread only.
class GeneralSettings {
  public:
    struct Context {
        AppSettings& settings;
        // Whether the program starts at login now, and the switch that changes it.
        std::function<bool()> loginEnabled;
        std::function<Result<void>(bool)> setLaunchAtLogin;
        // "Probehören": one meow at a random pet's pitch, at the volume the slider sets.
        std::function<void()> playSample;
        // "Alle Katzen herrufen", "Vorstellungsrunde wiederholen", "Alles von diesem Computer entfernen …".
        std::function<void()> callAll;
        std::function<void()> replayIntro;
        std::function<void()> removeEverything;
        // Whether the program can remove everything yet; its button is greyed until then.
        std::function<bool()> removalAvailable;
    };
    explicit GeneralSettings(Context context);

    template <class T> struct Choice {
        const char* title;
        T value;
    };
    static constexpr std::array<Choice<double>, 4> scales{
        {{"Klein", 2.0}, {"Mittel", 3.0}, {"Groß", 4.0}, {"Riesig", 5.0}}};
    static constexpr std::array<Choice<double>, 3> paces{{{"selten", 0.5}, {"normal", 1.0}, {"oft", 2.0}}};
    // "7 Uhr".
    static std::string hourLabel(int hour);
    // "1.0×", with a point whatever the locale.
    static std::string speedText(double speed);

    // Rows greyed out while the switches they depend on are off; their values stay.
    struct Greying {
        bool catBowl = false, dogBowl = false, autoBowl = false, pace = false;
        bool operator==(const Greying&) const = default;
    };
    static Greying greying(const SettingsValues& v);

    // The switch "Beim Anmelden starten" shows whether the program starts at login now: read when
    // the tab is made and again after every change, so a change that failed shows as not made.
    ViewState<bool> launchAtLogin{false};
    // The last failure of that switch, shown in red under it.
    ViewState<std::optional<std::string>> loginError{std::nullopt};
    void setLaunchAtLogin(bool on);

    void playSample();
    void callAll();
    void replayIntro();
    // "Standard-Katzen wiederherstellen": the three default cats replace every profile, unasked.
    void restoreDefaultCats();
    void removeEverything();
    bool removalAvailable() const;

    AppSettings& settings() { return c_.settings; }

  private:
    Context c_;
};

} // namespace px
