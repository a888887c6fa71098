#pragma once
#include "app/menu/PanelHousehold.h"
#include "app/menu/PanelPet.h"
#include "kit/model/CatProfile.h"
#include "kit/props/GiftKind.h"
#include "kit/sprites/AnimKind.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace px {

class Places;
struct SettingsValues;

// Everything the status panel shows, as a snapshot: refresh() reads the live household and
// overwrites every field; the views only read it.
class StatusMenuModel {
  public:
    // The colour roles of lines and tiles.
    enum class Tone { neutral, brand, hunger, thirst, sleep, laser, fresh };

    // A pet's state line.
    struct Status {
        std::string text;
        std::string icon; // name of the line's symbol
        Tone tone = Tone::neutral;
        bool urgent = false;
        bool operator==(const Status&) const = default;
    };

    // One pet card.
    struct CatInfo {
        CatProfile profile;
        bool enabled = true;
        Status status;
        AnimKind pose = AnimKind::idle;
        std::string help;
        double affection = 0;
        bool here = true;
        bool operator==(const CatInfo&) const = default;
    };

    // One pet that is elsewhere or leaving.
    struct HomeRow {
        std::string id;
        std::string name;
        bool dog = false;
        std::string text;
        bool coming = false;
        bool canCall = false;
        bool operator==(const HomeRow&) const = default;
    };

    struct Headline {
        std::string text;
        bool urgent = false;
        bool operator==(const Headline&) const = default;
    };

    // What refresh() reads.
    struct Sources {
        std::function<const SettingsValues&()> settings = {};
        // The account's dogs, in the account's order.
        std::function<std::vector<CatProfile>()> dogs = {};
        // The live pets, in roster order.
        std::function<std::vector<PanelPet>()> pets = {};
        PanelHousehold* household = nullptr;
        std::function<std::map<GiftKind, std::int64_t>()> gifts = {};
        // A call runs (camera or microphone in use).
        std::function<bool()> inCall = {};
        // The stored length of the last away period in minutes; none when nothing is stored.
        std::function<std::optional<double>()> awayMinutes = {};
        // Where the pets are across the user's devices; none: every pet is here.
        std::function<const Places*()> places = {};
    };

    static constexpr const char* awayMinutesKey = "Purrmanorix.awayMinutes";

    std::vector<CatInfo> cats;
    bool paused = false;
    std::optional<double> bowl;
    std::optional<double> dogBowl;
    bool autoBowl = true;
    std::optional<bool> fountain;
    double fountainDirt = 0;
    std::optional<double> litter;
    bool hasProps = false;
    LaserMode laser = LaserMode::off;
    bool away = false;
    bool inCall = false;
    bool hasBox = false;
    bool hasYarn = false;
    bool hasCup = false;
    int dogsHere = 0;
    std::map<GiftKind, std::int64_t> gifts;
    std::optional<double> awayUntil;
    double awayMinutes = 30;
    // Presence across devices: until it comes every pet is here and nothing of it shows.
    bool nobodyHere = false;
    std::string homeHint;
    bool homeMoving = false;
    bool homeOffline = false;
    bool homeCanCall = false;
    std::vector<HomeRow> homeRows;

    // Rebuilds every field from the sources.
    void refresh(const Sources& sources);

    // Fixed sample data for pictures of the panel without a household: the three default cats
    // (hungry, asleep, sniffing), half-full props, a few gifts; away for 23 more minutes from
    // `now` (wall-clock seconds) when `away`; everyone on other devices when `elsewhere`, the
    // service unreachable when also `offline`.
    static StatusMenuModel demo(bool away, bool elsewhere, bool offline, double now);

    // The one line of the header.
    Headline headline() const;

    // The state line of a pet; `pet` is absent while the pet has not arrived.
    static Status status(const PanelPet* pet, bool enabled, bool paused, const SettingsValues& settings);
    // The pose the card draws the pet in.
    static AnimKind pose(const PanelPet* pet, bool enabled, const SettingsValues& settings);
    // The needs tooltip; empty without a live pet.
    static std::string help(const PanelPet* pet, const SettingsValues& settings);
};

} // namespace px
