/*
 * Decides what a pet's button says and does, and runs the edit of this computer's name. Showing
 * and pressing a button go through the same rule. The editor keeps the typed text apart from the
 * stored name until a rename reports back.
 */
#include "app/settings/PresenceSettings.h"

#include "app/account/LoginModel.h"
#include "kit/presence/PlacesText.h"

namespace px {

PresenceRows::Button PresenceRows::button(const PlaceRow& row, PresenceSource& source) {
    if (row.here && !row.leaving)
        return {PlacesText::sendAway, true, source.canSendAway(row.id)};
    return {PlacesText::call, false, source.canCall(row.id)};
}

void PresenceRows::press(const PlaceRow& row, PresenceSource& source) {
    // Worked out anew at the press, so a button shown as enabled earlier does nothing once the
    // source disallows the action.
    auto b = button(row, source);
    if (!b.enabled)
        return;
    if (b.sendAway)
        source.sendAway(row.id);
    else
        source.call(row.id);
}

std::string_view PresenceRows::deviceSymbol(std::string_view client) {
    if (client == "mac")
        return "laptopcomputer";
    if (client == "windows")
        return "pc";
    if (client == "ios")
        return "iphone";
    if (client == "android")
        return "smartphone";
    return "globe";
}

DeviceNameEditor::DeviceNameEditor(PresenceSource& source) : source_(source), name_(source.deviceName()) {}

DeviceNameEditor::~DeviceNameEditor() = default;

void DeviceNameEditor::setName(std::string name) {
    if (name == name_)
        return;
    name_ = std::move(name);
    changed.emit();
}

bool DeviceNameEditor::canSave() const {
    return !saving_ && !source_.offline() && LoginModel::trimmed(name_) != source_.deviceName();
}

void DeviceNameEditor::save() {
    if (saving_)
        return;
    // Set before the rename, so a callback that runs inside that call still leaves saving_ false.
    saving_ = true;
    changed.emit();
    std::weak_ptr<bool> alive = alive_;
    source_.rename(name_, [this, alive] {
        // The weak pointer expires with the editor, and this has to be tested before any member is
        // touched.
        if (alive.expired())
            return;
        name_ = source_.deviceName();
        saving_ = false;
        changed.emit();
    });
}

} // namespace px
