// The panel on the program's own away mode: the away chips send the pets out, the panel shows the
// away state, and Return calls them back.
#include "app/core/AppSettings.h"
#include "app/menu/DesktopHousehold.h"
#include "app/menu/PanelWindow.h"
#include "app/menu/StatusPanelController.h"
#include "app/world/AwayController.h"
#include "app/world/Whereabouts.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/MemoryDefaults.h"

#include <gtest/gtest.h>

namespace px::test {
namespace {

class NoPlaces final : public Whereabouts {
  public:
    std::optional<PlacesStatus> status() const override { return std::nullopt; }
};

class ShownWindow final : public PanelWindow {
  public:
    bool visible = false;
    bool isVisible() const override { return visible; }
    void present() override { visible = true; }
    void dismiss() override { visible = false; }
    void refit() override {}
};

struct PanelAway : ::testing::Test {
    MemoryDefaults defaults;
    FakeWallClock wall;
    FakeMediaClock media{0};
    VirtualMainQueue queue{&media};
    AppSettings settings{defaults, queue};
    NoPlaces places;
    std::vector<bool> walks;
    AwayController away{
        {defaults, wall, queue, places, [this](bool animated) { walks.push_back(animated); }, {}}};
    DesktopHousehold home{{.away = &away}};
    ShownWindow* window = nullptr;
    StatusPanelController panel{{
        .queue = queue,
        .now = [this] { return queue.now(); },
        .sources = {.settings = [this]() -> const SettingsValues& { return settings.values(); },
                    .household = &home,
                    .awayMinutes = [this] { return defaults.number(AwayController::minutesKey); }},
        .actions = {.settings = settings, .household = home, .pets = [] { return std::vector<Cat*>{}; }},
        .makeWindow =
            [this](StatusPanelController&) {
                auto w = std::make_unique<ShownWindow>();
                window = w.get();
                return w;
            },
    }};
};

TEST_F(PanelAway, AChipSendsThePetsOutAndReturnCallsThemBack) {
    panel.open();
    EXPECT_FALSE(panel.model().away);
    EXPECT_EQ(panel.model().awayMinutes, 30);

    panel.perform(MenuAction::awayFor(15));
    EXPECT_TRUE(away.isAway());
    EXPECT_EQ(walks, std::vector<bool>{true});
    // At once the panel shows the away state with its end and the new length.
    EXPECT_TRUE(panel.model().away);
    ASSERT_TRUE(panel.model().awayUntil);
    EXPECT_DOUBLE_EQ(*panel.model().awayUntil, wall.now() + 15 * 60);
    EXPECT_EQ(panel.model().awayMinutes, 15);
    queue.advance(1.3);
    EXPECT_FALSE(panel.isOpen());

    // Opened again while away, Return calls them back and the panel shows the pets.
    queue.advance(1);
    panel.open();
    panel.returnPressed();
    EXPECT_FALSE(away.isAway());
    EXPECT_FALSE(panel.model().away);
    EXPECT_EQ(walks, (std::vector<bool>{true, true}));
}

} // namespace
} // namespace px::test
