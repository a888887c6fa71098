/*
 * Holds the settings in memory and mirrors them as one JSON record in the defaults. One table
 * pairs stored keys with typed member pointers, and both load() and encode() walk it. A write goes
 * through written(), which clamps, announces and queues a save; the queued task, or flush() before
 * it, calls save(), which stores the record and runs onChange. A record that decodes only in part
 * still loads, and its original text is set aside before the first successful save replaces it.
 */
#include "app/core/AppSettings.h"

#include "app/core/Services.h"
#include "kit/core/JsonText.h"
#include "kit/core/Log.h"
#include "kit/core/MainQueue.h"
#include "platform/Defaults.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <variant>

namespace px {

using nlohmann::json;

namespace {

using Field = std::variant<double SettingsValues::*, bool SettingsValues::*, int SettingsValues::*,
                           std::optional<std::string> SettingsValues::*>;

// A field without a row in the table, such as paused or screenScale, is neither loaded nor stored.
// A new alternative in Field needs its own branch in decodeEntry, whose last branch treats
// whatever is left as optional text.
struct Entry {
    const char* key;
    Field field;
};

// The stored keys in the order they are written; "cats" and "foodBowl" are handled apart.
const Entry entries[] = {
    {"scale", &SettingsValues::scale},
    {"speed", &SettingsValues::speed},
    {"allowClimbing", &SettingsValues::allowClimbing},
    {"allowHiding", &SettingsValues::allowHiding},
    {"chaseMouse", &SettingsValues::chaseMouse},
    {"nightSleep", &SettingsValues::nightSleep},
    {"hunger", &SettingsValues::hunger},
    {"hungerPace", &SettingsValues::hungerPace},
    {"catBowl", &SettingsValues::catBowl},
    {"dogBowl", &SettingsValues::dogBowl},
    {"catBowlStyle", &SettingsValues::catBowlStyle},
    {"dogBowlStyle", &SettingsValues::dogBowlStyle},
    {"fountainStyle", &SettingsValues::fountainStyle},
    {"dogSounds", &SettingsValues::dogSounds},
    {"fountain", &SettingsValues::fountain},
    {"litterBox", &SettingsValues::litterBox},
    {"autoBowl", &SettingsValues::autoBowl},
    {"startle", &SettingsValues::startle},
    {"quietInCalls", &SettingsValues::quietInCalls},
    {"hideInFullscreen", &SettingsValues::hideInFullscreen},
    {"surpriseCup", &SettingsValues::surpriseCup},
    {"catsInteract", &SettingsValues::catsInteract},
    {"sunSpot", &SettingsValues::sunSpot},
    {"catSounds", &SettingsValues::catSounds},
    {"soundVolume", &SettingsValues::soundVolume},
    {"quietHours", &SettingsValues::quietHours},
    {"quietFrom", &SettingsValues::quietFrom},
    {"quietTo", &SettingsValues::quietTo},
    {"saveBattery", &SettingsValues::saveBattery},
};

// Reads one key into its field. False when the value has the wrong type (the field keeps its default).
bool decodeEntry(const json& j, const Entry& e, SettingsValues& v) {
    return std::visit(
        [&](auto member) -> bool {
            using T = std::remove_cvref_t<decltype(v.*member)>;
            if constexpr (std::is_same_v<T, double>) {
                if (!j.is_number())
                    return false;
                v.*member = j.get<double>();
            } else if constexpr (std::is_same_v<T, bool>) {
                if (!j.is_boolean())
                    return false;
                v.*member = j.get<bool>();
            } else if constexpr (std::is_same_v<T, int>) {
                // An integer key accepts whole numbers only, as a strict decoder would.
                if (j.is_number_integer()) {
                    auto n = j.get<long long>();
                    // Clamped while still 64 bits wide, because narrowing first could turn a huge
                    // number into an ordinary one: a stored quietFrom of 5000000000 becomes
                    // 1000000 here and 23 in clampSettings.
                    v.*member = int(std::clamp<long long>(n, -1000000, 1000000));
                } else if (j.is_number_float() && std::isfinite(j.get<double>()) &&
                           j.get<double>() == std::trunc(j.get<double>())) {
                    // 22.0 passes as 22 while 22.5 is refused. The clamp comes before the cast,
                    // since converting a double outside int's range is undefined.
                    v.*member = int(std::clamp(j.get<double>(), -1e6, 1e6));
                } else {
                    return false;
                }
            } else {
                if (j.is_null()) {
                    v.*member = std::nullopt;
                } else if (j.is_string()) {
                    v.*member = j.get<std::string>();
                } else {
                    return false;
                }
            }
            return true;
        },
        e.field);
}

// Infinity and NaN take the fallback instead of the nearest bound: with scale's range of 1 to 8
// and default of 3, 12 gives 8 but infinity gives 3.
double clampNumber(double x, double lo, double hi, double fallback) {
    if (!std::isfinite(x))
        return fallback;
    return std::min(hi, std::max(lo, x));
}

} // namespace

void clampSettings(SettingsValues& v) {
    const SettingsValues d;
    v.scale = clampNumber(v.scale, 1, 8, d.scale);
    v.speed = clampNumber(v.speed, 0.1, 4, d.speed);
    v.hungerPace = clampNumber(v.hungerPace, 0, 4, d.hungerPace);
    v.soundVolume = clampNumber(v.soundVolume, 0, 1, d.soundVolume);
    v.quietFrom = std::clamp(v.quietFrom, 0, 23);
    v.quietTo = std::clamp(v.quietTo, 0, 23);
    v.screenScale = clampNumber(v.screenScale, 1, 4, d.screenScale);
}

void AppSettings::setScreenScale(double scale) {
    // Clamped before the comparison, so a reading of 0.5 turns into 1 and, with 1 already held,
    // causes no save.
    scale = clampNumber(scale, 1, 4, 1);
    if (scale == values_.screenScale)
        return;
    values_.screenScale = scale;
    written();
}

// Loading fills values_ directly and not through written(), so construction neither emits
// willChange nor queues a save.
AppSettings::AppSettings(Defaults& defaults, MainQueue& queue) : defaults_(defaults), queue_(queue) {
    load();
}

AppSettings::~AppSettings() {
    *alive_ = false;
}

AppSettings& AppSettings::shared() {
    // Built on the first call, which must come after services() has its defaults and main queue,
    // since both pointers are dereferenced here.
    static AppSettings instance(*services().defaults, *services().mainQueue);
    return instance;
}

void AppSettings::load() {
    auto stored = defaults_.value(key);
    bool whole = true;
    bool haveCats = false;
    std::string original;

    json record;
    if (stored) {
        original = stored->dump(-1, ' ', false, json::error_handler_t::replace);
        // Older writers stored the record as bytes of JSON text.
        if (stored->is_string()) {
            original = stored->get<std::string>();
            auto parsed = JsonText::parse(original);
            record = parsed ? std::move(*parsed) : json(json::value_t::discarded);
        } else {
            record = *stored;
        }
        if (record.is_discarded() || !record.is_object()) {
            whole = false;
            record = json::object();
        }
    }

    if (stored) {
        for (const auto& e : entries) {
            auto it = record.find(e.key);
            if (it != record.end() && !decodeEntry(*it, e, values_))
                whole = false;
        }
        // The single bowl switch of older versions stands in for a missing bowl key.
        auto food = record.find("foodBowl");
        // A stored foodBowl of false beside a catBowl of true gives catBowl true and dogBowl
        // false.
        if (food != record.end()) {
            if (food->is_boolean()) {
                if (!record.contains("catBowl"))
                    values_.catBowl = food->get<bool>();
                if (!record.contains("dogBowl"))
                    values_.dogBowl = food->get<bool>();
            } else {
                whole = false;
            }
        }
        auto cats = record.find("cats");
        if (cats != record.end()) {
            if (cats->is_array()) {
                // Set even for an empty array, so a stored list without cats is not refilled with
                // the default ones below.
                haveCats = true;
                for (const auto& item : *cats) {
                    auto p = profileFromJson(item);
                    if (p) {
                        values_.cats.push_back(std::move(*p));
                    } else {
                        whole = false;
                    }
                }
            } else {
                whole = false;
            }
        }
    }

    // Only a record that decoded whole hands its unknown members on; otherwise they survive just
    // in the original text kept below.
    if (whole) {
        for (const auto& [k, value] : record.items()) {
            // foodBowl counts as known so that it is not written back: its value now lives in the
            // two bowl keys.
            bool known = k == "cats" || k == "foodBowl";
            for (const auto& e : entries)
                known = known || k == e.key;
            // A value with a non-finite number could never be written back and would block
            // every save: it is dropped like an unreadable one.
            if (!known && encodable(value))
                unknown_[k] = value;
        }
    }

    if (!haveCats && defaults_.boolean(welcomedKey))
        values_.cats = CatProfile::defaults();
    clampSettings(values_);

    if (!whole) {
        unreadable_ = original;
        log::warn(
            "settings record did not decode whole; unreadable parts fall back to defaults, the original "
            "is kept under " +
            std::string(unreadableKey) + " at the next save");
    }
}

void AppSettings::written() {
    clampSettings(values_);
    // The new values are already in values_ when this fires.
    willChange.emit();
    if (pending_)
        return;
    pending_ = true;
    // The task may run after this object is gone, so it checks alive before touching a member.
    // pending_ then tells whether a save is still due: after a flush() and a further write two
    // tasks are queued, the first saves and the second finds nothing pending.
    std::weak_ptr<bool> alive = alive_;
    queue_.post([this, alive] {
        // flush() may have written it already
        if (auto a = alive.lock(); a && *a && pending_)
            save();
    });
}

json AppSettings::encode(const SettingsValues& v) {
    json j = json::object();
    json cats = json::array();
    for (const auto& c : v.cats)
        cats.push_back(toJson(c));
    j["cats"] = std::move(cats);
    for (const auto& e : entries) {
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(v.*member)>;
                // An unset style leaves its key out, which load() reads back as unset.
                if constexpr (std::is_same_v<T, std::optional<std::string>>) {
                    if (v.*member)
                        j[e.key] = *(v.*member);
                } else {
                    j[e.key] = v.*member;
                }
            },
            e.field);
    }
    return j;
}

// Descends into arrays and objects, so one infinite number deep inside a profile fails the whole
// value; integers, text, booleans and null pass.
bool AppSettings::encodable(const json& j) {
    if (j.is_number_float())
        return std::isfinite(j.get<double>());
    if (j.is_structured())
        for (const auto& item : j)
            if (!encodable(item))
                return false;
    return true;
}

void AppSettings::save() {
    // Cleared before onChange runs, so that a write made from inside the hook queues a save of its
    // own.
    pending_ = false;
    json record = encode(values_);
    for (const auto& [k, value] : unknown_.items())
        if (!record.contains(k))
            record[k] = value;
    // written() has already clamped the levels to finite numbers and load() filtered the unknown
    // members, so a failure here comes from a cat's profile. unreadable_ stays set for a later
    // save that succeeds.
    if (!encodable(record)) {
        // The stored record stays as it was; the values live on in memory for this run.
        log::error("settings not saved: a value is not a finite number");
        if (onChange)
            onChange();
        return;
    }
    if (unreadable_) {
        // Keep what we could not read before the fallback values replace it.
        defaults_.set(unreadableKey, *unreadable_);
        log::warn("kept the unreadable settings record under " + std::string(unreadableKey));
        unreadable_.reset();
    }
    defaults_.set(key, std::move(record));
    if (onChange)
        onChange();
}

void AppSettings::flush() {
    if (pending_)
        save();
}

} // namespace px
