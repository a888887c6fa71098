#pragma once
#include "tests/common/FakeDesktop.h"

#include <gtest/gtest.h>

namespace px::test {

// A world on fakes: one screen F = (0, 0, 1440, 900) whose visible frame reaches up to 875,
// scale 1 (pets 32 points), no Dock, no windows.
struct WorldFixture : ::testing::Test, FakeDesktop {
    WorldFixture() : FakeDesktop(Screen{{0, 0, 1440, 900}, {0, 0, 1440, 875}, 60}, 1.0) {}
};

} // namespace px::test
