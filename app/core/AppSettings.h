#pragma once
#include "kit/core/Signal.h"
#include "kit/model/CatProfile.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace px {

class Defaults;
class MainQueue;

// Every user-adjustable switch and level, with their defaults.
struct SettingsValues {
    std::vector<CatProfile> cats;
    double scale = 3.0;
    double speed = 1.0;
    bool allowClimbing = true;
    bool allowHiding = true;
    bool chaseMouse = true;
    bool nightSleep = true;
    bool hunger = true;
    double hungerPace = 1.0;
    bool catBowl = true;
    bool dogBowl = true;
    std::optional<std::string> catBowlStyle;
    std::optional<std::string> dogBowlStyle;
    std::optional<std::string> fountainStyle;
    bool dogSounds = true;
    bool fountain = true;
    bool litterBox = true;
    bool autoBowl = true;
    bool startle = true;
    bool quietInCalls = true;
    bool hideInFullscreen = true;
    bool surpriseCup = true;
    bool saveBattery = true;
    bool catSounds = true;
    double soundVolume = 0.7;
    bool quietHours = true;
    int quietFrom = 22;
    int quietTo = 7;
    bool sunSpot = true;
    bool catsInteract = true;
    // Everything on the desktop is paused. Never stored: a restart always runs.
    bool paused = false;
    // How many screen pixels one point of the windows takes on the pets' screen (2 at 192 dpi).
    // Read from the display at launch; never stored.
    double screenScale = 1.0;

    // The size of one sprite pixel on the screen: the user's scale on top of the screen's, so
    // that the pets keep their size beside the windows on a dense screen.
    double pixelScale() const { return scale * screenScale; }

    bool operator==(const SettingsValues&) const = default;
};

// The one settings record. Loads from the defaults on creation; after any write it saves itself
// once on the next turn of the main queue and then runs onChange.
class AppSettings {
  public:
    static constexpr const char* key = "Purrmanorix.settings.v1";
    static constexpr const char* unreadableKey = "Purrmanorix.settings.v1.unreadable";
    static constexpr const char* welcomedKey = "Purrmanorix.welcomed";

    AppSettings(Defaults& defaults, MainQueue& queue);
    ~AppSettings();

    static AppSettings& shared();

    const SettingsValues& values() const { return values_; }
    const SettingsValues* operator->() const { return &values_; }

    // Writes one field, e.g. set(&SettingsValues::scale, 2.0). Numbers are kept in their sane range.
    template <class T, class U> void set(T SettingsValues::*field, U&& value) {
        values_.*field = std::forward<U>(value);
        written();
    }
    // Changes several fields at once (still one save).
    void update(const std::function<void(SettingsValues&)>& change) {
        change(values_);
        written();
    }

    // Takes the screen's scale (see SettingsValues::screenScale); a change runs the change hook
    // like any write, so the pets are redrawn at the new size.
    void setScreenScale(double scale);

    // Writes a pending save now (on quit).
    void flush();
    bool savePending() const { return pending_; }

    // Announced on every write, before the save is scheduled.
    Signal<> willChange;
    // Runs after every coalesced save.
    std::function<void()> onChange;

    // The JSON form of the record; exposed for the sync and for tests.
    static nlohmann::json encode(const SettingsValues& v);
    // Whether every number in `j` is finite: JSON has no form for the others (they would be
    // written as null and the profile holding one dropped at the next start).
    static bool encodable(const nlohmann::json& j);

  private:
    void load();
    void written();
    void save();

    Defaults& defaults_;
    MainQueue& queue_;
    SettingsValues values_;
    bool pending_ = false;
    // The original record, kept until the first save when it did not decode whole.
    std::optional<std::string> unreadable_;
    // Members of the stored record this version does not know (a newer version's), written back
    // as they were.
    nlohmann::json unknown_ = nlohmann::json::object();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Keeps numbers in the ranges the rest of the program divides and indexes by.
void clampSettings(SettingsValues& v);

} // namespace px
