// The rules behind the account tab's presence sections: which button a pet gets and when it can
// be used, the device symbols, and the device name editor's saving.
#include "app/settings/PresenceSettings.h"
#include "kit/presence/PlacesText.h"
#include "tests/common/PresenceSourceFake.h"

#include <gtest/gtest.h>

namespace px::test {
namespace {

PlaceRow rowOf(PresenceSourceFake& s, const std::string& id) {
    for (auto& r : s.overview())
        if (r.id == id)
            return r;
    ADD_FAILURE() << "no row " << id;
    return {};
}

TEST(PresenceSections, EachPetGetsOneButtonAfterWhereItIs) {
    PresenceSourceFake s;
    struct Case {
        const char* id;
        const char* title;
    };
    for (auto c : {Case{"p1", PlacesText::sendAway}, // here
                   Case{"p2", PlacesText::call},     // here, but leaving: called back
                   Case{"p3", PlacesText::call},     // on the phone
                   Case{"p4", PlacesText::call}}) {  // outside
        auto b = PresenceRows::button(rowOf(s, c.id), s);
        EXPECT_EQ(b.title, c.title) << c.id;
        EXPECT_TRUE(b.enabled) << c.id;
    }

    // While a request for a pet runs its button is off; a press while off sends nothing.
    PresenceRows::press(rowOf(s, "p1"), s);
    EXPECT_FALSE(PresenceRows::button(rowOf(s, "p1"), s).enabled);
    PresenceRows::press(rowOf(s, "p1"), s);
    PresenceRows::press(rowOf(s, "p3"), s);
    EXPECT_EQ(s.asked, (std::vector<std::string>{"sendAway p1", "call p3"}));

    // Offline: nothing can be sent away or called.
    s.busy.clear();
    s.goOffline();
    for (const char* id : {"p1", "p2", "p3", "p4"})
        EXPECT_FALSE(PresenceRows::button(rowOf(s, id), s).enabled) << id;

    for (auto [client, symbol] : {std::pair{"mac", "laptopcomputer"}, {"windows", "pc"}, {"ios", "iphone"},
                                  {"android", "smartphone"}, {"web", "globe"}, {"", "globe"}, {"Mac", "globe"}})
        EXPECT_EQ(PresenceRows::deviceSymbol(client), symbol) << client;
}

TEST(PresenceSections, DeviceNameSavesOnceAndShowsTheStoredName) {
    PresenceSourceFake s;
    DeviceNameEditor e(s);
    EXPECT_EQ(e.name(), "Werkbank");
    EXPECT_FALSE(e.canSave()); // nothing to change
    e.setName("Werkbank   ");
    EXPECT_FALSE(e.canSave()); // only blanks added
    e.setName("  Küche  ");
    EXPECT_TRUE(e.canSave());

    // A second save (Return while the first runs) starts nothing.
    s.holdRename = true;
    e.save();
    EXPECT_TRUE(e.saving());
    EXPECT_FALSE(e.canSave());
    e.save();
    EXPECT_EQ(s.renames, std::vector<std::string>{"  Küche  "}); // untrimmed: the source normalises
    s.pendingRename();
    EXPECT_FALSE(e.saving());
    EXPECT_EQ(e.name(), "Küche");

    // Emptied: the computer's own name comes back into the field.
    s.holdRename = false;
    e.setName("");
    e.save();
    EXPECT_EQ(e.name(), "Werkbank");
    const std::string longName(80, 'x');
    e.setName(longName);
    e.save();
    EXPECT_EQ(e.name(), std::string(60, 'x'));

    // Offline the button is off, Return still saves.
    s.goOffline();
    e.setName("Büro");
    EXPECT_FALSE(e.canSave());
    e.save();
    EXPECT_EQ(e.name(), "Büro");
}

} // namespace
} // namespace px::test
