#pragma once
#include "kit/core/Signal.h"
#include "kit/presence/PlacesStatus.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

// One pet as the presence sections list it.
struct PlaceRow {
    std::string id;
    std::string name;
    bool dog = false;
    bool here = false;
    std::string text; // where the pet is, for display
    bool coming = false;
    bool leaving = false;

    bool operator==(const PlaceRow&) const = default;
};

// What the account tab's presence sections read and do: the app's presence side provides it over
// the one presence controller of the process.
class PresenceSource {
  public:
    virtual ~PresenceSource() = default;
    virtual std::vector<PlaceRow> overview() const = 0;
    virtual bool canCall(const std::string& id) const = 0;
    virtual void call(const std::string& id) = 0;
    virtual bool canSendAway(const std::string& id) const = 0;
    virtual void sendAway(const std::string& id) = 0;
    // The last presence request failed.
    virtual bool offline() const = 0;
    // An announcement (a pet arrived) or an error text.
    virtual std::optional<std::string> notice() const = 0;
    // The account's devices in the service's order; none while nothing is known.
    virtual std::vector<PetDevice> devices() const = 0;
    // The names of the pets on a device, joined the German way ("" for none).
    virtual std::string petNames(const PetDevice& device) const = 0;
    // This computer's name for the account, and its own name when the user gave none.
    virtual std::string deviceName() const = 0;
    virtual std::string systemName() const = 0;
    // Stores the name (trimmed, at most 60 characters; cleared: the computer's own name) and
    // tells the service; `done` runs once that is over.
    virtual void rename(const std::string& name, std::function<void()> done) = 0;
    // Asks the service where everything is now.
    virtual void refresh() = 0;
    // After every change of what the above give.
    virtual Signal<>& changed() = 0;
};

// The texts and rules of the pet and device sections.
namespace PresenceRows {

inline constexpr const char* title = "Wo deine Tiere sind";
inline constexpr const char* explanation =
    "Jedes Tier ist immer an genau einem Ort: auf einem deiner Geräte oder draußen. Rufst du eines, kommt es "
    "durch die Katzenklappe, sobald es Lust hat. Manchmal wechseln sie auch von selbst und folgen dir.";
inline constexpr const char* inUse = "wird gerade benutzt";
inline constexpr const char* noPet = "kein Tier";
inline constexpr const char* save = "Sichern";

// A pet's one button: "Wegschicken" for a pet that is here and not leaving, else "Hierher rufen".
struct Button {
    std::string title;
    bool sendAway = false;
    bool enabled = false;
};
Button button(const PlaceRow& row, PresenceSource& source);
// Presses it.
void press(const PlaceRow& row, PresenceSource& source);
// The symbol of a device's client ("mac", "windows", "ios", "android"; anything else a globe).
std::string_view deviceSymbol(std::string_view client);

} // namespace PresenceRows

// The name of this computer being edited in the device section.
class DeviceNameEditor {
  public:
    explicit DeviceNameEditor(PresenceSource& source);
    ~DeviceNameEditor();
    DeviceNameEditor(const DeviceNameEditor&) = delete;
    DeviceNameEditor& operator=(const DeviceNameEditor&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name);
    bool saving() const { return saving_; }
    // The button: not while saving or offline, and not when the trimmed text is the current name.
    bool canSave() const;
    // Return in the field or the button: stores the name as typed (the source normalises it) and
    // then shows the stored name. A rename while one is saving starts nothing.
    void save();

    Signal<> changed;

  private:
    PresenceSource& source_;
    std::string name_;
    bool saving_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
