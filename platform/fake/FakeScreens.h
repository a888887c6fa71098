#pragma once
#include "platform/Screens.h"

namespace px {

// A fixed list of screens that a test changes at will.
class FakeScreens final : public Screens {
  public:
    FakeScreens() = default;
    explicit FakeScreens(std::vector<Screen> list) : list(std::move(list)) {}

    const std::vector<Screen>& screens() override { return list; }
    std::optional<Screen> mainScreen() override {
        if (main)
            return main;
        return Screens::mainScreen();
    }

    std::vector<Screen> list;
    // When set, the main screen differs from the first one.
    std::optional<Screen> main;
};

} // namespace px
