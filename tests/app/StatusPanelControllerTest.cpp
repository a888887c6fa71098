/*
 * Drives a menu panel controller against fakes, with time under the test's control. One virtual
 * main queue supplies both the clock and the delayed work, so advancing it fires the refresh and
 * the late closing at known moments. The controller gets its window from a factory that also
 * leaves a raw pointer in the fixture, and its actions land in counters and fakes that the tests
 * read back.
 */
#include "app/menu/StatusPanelController.h"
#include "app/core/AppSettings.h"
#include "app/menu/PanelWindow.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/MemoryDefaults.h"

#include <gtest/gtest.h>

namespace px {
namespace {

class FakeWindow final : public PanelWindow {
  public:
    bool visible = false;
    int refits = 0;
    bool isVisible() const override { return visible; }
    void present() override { visible = true; }
    void dismiss() override { visible = false; }
    void refit() override { ++refits; }
};

class AwayHousehold final : public PanelHousehold {
  public:
    bool isAway = false;
    int comeBacks = 0;
    int feeds = 0;
    bool away() const override { return isAway; }
    void sendAway(double) override { isAway = true; }
    void comeBack() override {
        isAway = false;
        ++comeBacks;
    }
    void beginFeeding() override { ++feeds; }
};

struct StatusPanelControllerTest : ::testing::Test {
    VirtualMainQueue queue;
    MemoryDefaults defaults;
    AppSettings settings{defaults, queue};
    AwayHousehold home;
    // Not the owner: the factory hands the window to the controller and keeps only this address,
    // which must not be used once the controller has let the window go.
    FakeWindow* window = nullptr;
    std::vector<std::string> toggled;
    int quits = 0;

    StatusPanelController panel{{
        .queue = queue,
        .now = [this] { return queue.now(); },
        .sources = {.settings = [this]() -> const SettingsValues& { return settings.values(); },
                    .household = &home},
        .actions = {.settings = settings,
                    .household = home,
                    .pets = [] { return std::vector<Cat*>{}; },
                    .toggleVisibility = [this](const std::string& id) { toggled.push_back(id); },
                    .quit = [this] { ++quits; }},
        .makeWindow =
            [this](StatusPanelController&) {
                auto w = std::make_unique<FakeWindow>();
                window = w.get();
                return w;
            },
    }};
};

TEST_F(StatusPanelControllerTest, AClickRightAfterClosingLeavesThePanelClosed) {
    panel.toggle();
    ASSERT_TRUE(panel.isOpen());
    queue.advance(1.0);
    panel.toggle();
    EXPECT_FALSE(panel.isOpen());
    // The refused click does not start the wait again: 0.24 s after closing a click is ignored,
    // and 0.24 + 0.01 = 0.25 s after closing the next one opens.
    queue.advance(0.24);
    panel.toggle();
    EXPECT_FALSE(panel.isOpen());
    queue.advance(0.01);
    panel.toggle();
    EXPECT_TRUE(panel.isOpen());
}

TEST_F(StatusPanelControllerTest, RefreshesOnceASecondOnlyWhileOpen) {
    panel.open();
    // Opening may refit the window too, so the refreshes are counted from here.
    const int opened = window->refits;
    queue.advance(3.0);
    EXPECT_EQ(window->refits, opened + 3);
    panel.close();
    queue.advance(5.0);
    EXPECT_EQ(window->refits, opened + 3);
    // Closing takes the repeating refresh out of the queue instead of leaving it to run idle.
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(StatusPanelControllerTest, ADroppedWindowStopsTheRefreshAndTheNextOpenBuildsANewOne) {
    panel.open();
    panel.dropWindow();
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(queue.pendingCount(), 0u);
    queue.advance(2.0);
    panel.open();
    EXPECT_TRUE(panel.isOpen());
    EXPECT_TRUE(window->visible);
    window = nullptr;
    panel.dropWindow();
    panel.dropWindow(); // twice, or without a window: nothing happens
}

TEST_F(StatusPanelControllerTest, AwayClosesLaterUnlessThePanelWasClosedOrOpenedMeanwhile) {
    panel.open();
    panel.perform(MenuAction::awayFor(30));
    // The model turns away at once, while the closing waits 1.2 s: still open at 1.1, closed at
    // 1.2.
    EXPECT_TRUE(panel.model().away);
    queue.advance(1.1);
    EXPECT_TRUE(panel.isOpen());
    queue.advance(0.1);
    EXPECT_FALSE(panel.isOpen());

    // Closed and opened again within the 1.2 s: the new panel stays.
    queue.advance(1.0);
    panel.open();
    panel.perform(MenuAction::awayFor(30));
    panel.close();
    queue.advance(0.5);
    // Opened 0.5 s after the action. The next advance passes the 1.2 s mark, where the first
    // closing would have struck.
    panel.open();
    queue.advance(2.0);
    EXPECT_TRUE(panel.isOpen());
}

TEST_F(StatusPanelControllerTest, ShortcutsAndReturn) {
    settings.update([](SettingsValues& v) {
        v.cats.resize(2);
        v.cats[0].id = "nelo";
        v.cats[1].id = "trixa";
    });
    panel.open();
    struct Case {
        const char* key;
        bool handled;
    };
    // Digits count cats from 1, so "2" toggles the second cat, trixa, while "3" and "0" name none
    // of the two.
    for (Case c : {Case{"2", true}, Case{"3", false}, Case{"0", false}, Case{"x", false}, Case{"k", false},
                   Case{"b", false}, Case{"p", true}}) {
        EXPECT_EQ(panel.shortcut(c.key), c.handled) << c.key;
    }
    EXPECT_EQ(toggled, std::vector<std::string>{"trixa"});
    EXPECT_TRUE(settings->paused);

    panel.shortcut("f");
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(home.feeds, 0);
    // Feeding is queued behind the closing, so it begins only when the queue runs.
    queue.runPending();
    EXPECT_EQ(home.feeds, 1);

    // While away only quit, settings and close count; Return ends the away time.
    home.isAway = true;
    queue.advance(1.0);
    panel.open();
    EXPECT_FALSE(panel.shortcut("f"));
    EXPECT_FALSE(panel.shortcut("1"));
    // The fake's comeBack clears isAway, which the model then reports.
    panel.returnPressed();
    EXPECT_EQ(home.comeBacks, 1);
    EXPECT_FALSE(panel.model().away);
    EXPECT_TRUE(panel.shortcut("q"));
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(panel.shortcut("w"));
    EXPECT_FALSE(panel.isOpen());
}

} // namespace
} // namespace px
