#pragma once
// A presence side for the account tab's sections: four pets (two here, one of them leaving, one
// on the phone, one outside) on three devices, with the per-pet request guard and the offline
// state the presence controller has, and renaming that can be held to see a second save.
#include "app/settings/PresenceSettings.h"
#include "kit/presence/PlacesText.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace px::test {

struct PresenceSourceFake final : PresenceSource {
    std::vector<PlaceRow> rows{{"p1", "Mimi", false, true, PlacesText::here, false, false},
                               {"p2", "Bello", true, true, PlacesText::leavingOut, false, true},
                               {"p3", "Kasimir", false, false, PlacesText::on("Lottes iPhone"), false, false},
                               {"p4", "Flocke", false, false, PlacesText::outside, false, false}};
    std::vector<PetDevice> deviceList{{"d-mac", "mac", "Werkbank", true, 0, true, 2},
                                      {"d-ios", "ios", "Lottes iPhone", false, 0, false, 1},
                                      {"d-web", "web", "Browser", false, 0, false, 0}};
    bool isOffline = false;
    std::optional<std::string> noticeText;
    std::set<std::string> busy; // a request for the pet runs
    std::vector<std::string> asked;
    std::string name = "Werkbank";
    std::vector<std::string> renames;
    bool holdRename = false;
    std::function<void()> pendingRename;
    Signal<> changedSignal;

    const PlaceRow* row(const std::string& id) const {
        for (auto& r : rows)
            if (r.id == id)
                return &r;
        return nullptr;
    }
    std::vector<PlaceRow> overview() const override { return rows; }
    bool canCall(const std::string& id) const override {
        auto* r = row(id);
        return r && !isOffline && !busy.contains(id) && (!r->here || r->leaving);
    }
    void call(const std::string& id) override {
        asked.push_back("call " + id);
        busy.insert(id);
        changedSignal.emit();
    }
    bool canSendAway(const std::string& id) const override {
        auto* r = row(id);
        return r && !isOffline && !busy.contains(id) && r->here && !r->leaving;
    }
    void sendAway(const std::string& id) override {
        asked.push_back("sendAway " + id);
        busy.insert(id);
        changedSignal.emit();
    }
    bool offline() const override { return isOffline; }
    std::optional<std::string> notice() const override { return noticeText; }
    std::vector<PetDevice> devices() const override { return deviceList; }
    std::string petNames(const PetDevice& device) const override {
        std::string out;
        for (const auto& r : rows) {
            const bool on = device.current ? r.here : r.text == PlacesText::on(device.name);
            if (on)
                out += (out.empty() ? "" : " und ") + r.name;
        }
        return out;
    }
    std::string deviceName() const override { return name; }
    std::string systemName() const override { return "Werkbank"; }
    void rename(const std::string& typed, std::function<void()> done) override {
        renames.push_back(typed);
        // As the presence side does: trimmed, at most 60 characters, the own name when empty.
        auto finish = [this, typed, done] {
            auto first = typed.find_first_not_of(' ');
            std::string t = first == std::string::npos ? "" : typed.substr(first, typed.find_last_not_of(' ') - first + 1);
            name = t.empty() ? systemName() : t.substr(0, 60);
            done();
        };
        if (holdRename)
            pendingRename = finish;
        else
            finish();
    }
    void refresh() override { asked.push_back("refresh"); }
    Signal<>& changed() override { return changedSignal; }
    void goOffline() {
        isOffline = true;
        changedSignal.emit();
    }
};

} // namespace px::test
