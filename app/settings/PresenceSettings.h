#pragma once
#include "app/account/PresenceSource.h"
#include "kit/core/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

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
