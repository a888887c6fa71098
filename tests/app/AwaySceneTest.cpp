#include "app/menu/AwayScene.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace px;

TEST(AwayScene, CountdownText) {
    const std::vector<std::pair<double, std::string>> cases{
        {0, "1 Min."},
        {-30, "1 Min."},
        {59, "1 Min."},
        {90, "2 Min."},
        {59 * 60, "59 Min."},
        {59 * 60 + 1, "1 Std."},
        {60 * 60, "1 Std."},
        {61 * 60, "1 Std. 1 Min."},
        {125 * 60, "2 Std. 5 Min."},
        {239 * 60, "3 Std. 59 Min."},
        {240 * 60, "4 Std."},
        {241 * 60, "4 Std."},
        {1440 * 60, "24 Std."},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(awayRemainingText(seconds), text) << seconds;
}

TEST(AwayScene, RemainingAndElapsed) {
    EXPECT_EQ(awayRemaining(std::nullopt, 100), 0);
    EXPECT_EQ(awayRemaining(90.0, 100), 0);
    EXPECT_EQ(awayRemaining(160.0, 100), 60);
    // Without an end the bar is full; half of a 30-minute period is half way.
    EXPECT_EQ(awayElapsed(0, 30), 1);
    EXPECT_DOUBLE_EQ(awayElapsed(15 * 60, 30), 0.5);
    // More left than the period (a longer one restored, say) is no progress; a zero period is 1 s.
    EXPECT_EQ(awayElapsed(3600, 30), 0);
    EXPECT_EQ(awayElapsed(0.5, 0), 0.5);
    EXPECT_FALSE(awayBackAt(std::nullopt).has_value());
}

TEST(AwayScene, ReturnTimeIsLocal) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    // 2026-12-16 09:05:30 UTC
    EXPECT_EQ(awayBackAt(1797411930.0), "kommen um 09:05 wieder rein");
    ::setenv("TZ", "CET-1", 1);
    ::tzset();
    EXPECT_EQ(awayBackAt(1797411930.0), "kommen um 10:05 wieder rein");
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(AwayScene, ChipsMarkTheLastLengthOnly) {
    const auto& chips = awayChips();
    ASSERT_EQ(chips.size(), 7u);
    EXPECT_EQ(chips.back().minutes, 1440);
    int marked = 0;
    for (const auto& chip : chips)
        marked += awayChipMarked(chip, 30);
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(awayChipTooltip(chips[2], 30), "30 Minuten rauslassen – auch mit Strg+Alt+Super+K");
    EXPECT_EQ(awayChipTooltip(chips[3], 30), "1 Stunde rauslassen");
    // A stored length that is none of the seven marks none.
    for (const auto& chip : chips) {
        EXPECT_FALSE(awayChipMarked(chip, 45));
        EXPECT_EQ(awayChipTooltip(chip, 45).find("Strg"), std::string::npos);
    }
}

TEST(AwayScene, PetsWalkToTheFlapAndFadeBeforeIt) {
    const double width = 284, track = width - 22.8;
    // At the start of a lap the first pet is 44 left of the scene, fully there.
    auto s = walkingScene(3, width, 0, false);
    ASSERT_EQ(s.pets.size(), 3u);
    EXPECT_NEAR(s.pets[0].x, -44, 1e-9);
    EXPECT_EQ(s.pets[0].opacity, 1);
    // A quarter of a lap apart, roughly.
    EXPECT_NEAR(s.pets[1].x - s.pets[0].x, 0.27 * (track + 44), 1e-9);
    // Close to the end of its lap a pet has faded and the flap is open for it.
    const auto near = walkingScene(1, width, 12 * (track - 10 + 44) / (track + 44), false);
    EXPECT_NEAR(near.pets[0].x, track - 10, 1e-6);
    EXPECT_NEAR(near.pets[0].opacity, 4.0 / 26, 1e-6);
    EXPECT_EQ(near.flap, 2);
    const auto far = walkingScene(1, width, 12 * (track - 40 + 44) / (track + 44), false);
    EXPECT_EQ(far.flap, 0);
    EXPECT_EQ(far.pets[0].opacity, 1);
    // Reduced motion: standing at 15 %, 37 %, 59 % of the track, closed flap, whatever the time.
    const auto still = walkingScene(3, width, 12345, true);
    EXPECT_NEAR(still.pets[0].x, 0.15 * track, 1e-9);
    EXPECT_NEAR(still.pets[2].x, 0.59 * track, 1e-9);
    EXPECT_EQ(still.flap, 0);
    EXPECT_TRUE(walkingScene(0, width, 5, false).pets.empty());
}
