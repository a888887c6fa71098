#pragma once
#include "kit/sprites/SpriteFactory.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace px::test {

// A user sprite root and a resource root of the test's own, so no art of the machine gets in;
// the process's settings are restored afterwards.
class SpriteRoots : public ::testing::Test {
  protected:
    TempDir tmp{"px-sprites"};
    std::filesystem::path userRoot = tmp.path / "data" / "Purrmanorix" / "Sprites";
    std::filesystem::path resourceRoot = tmp.path / "res" / "Sprites";
    std::optional<std::string> oldData;

    void SetUp() override {
        if (const char* d = std::getenv("XDG_DATA_HOME"))
            oldData = d;
        ::setenv("XDG_DATA_HOME", (tmp.path / "data").c_str(), 1);
        SpriteFactory::bundledSpritesOverride() = resourceRoot;
    }
    void TearDown() override {
        SpriteFactory::bundledSpritesOverride().reset();
        if (oldData)
            ::setenv("XDG_DATA_HOME", oldData->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
};

} // namespace px::test
