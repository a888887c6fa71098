// The program opens its sound output at start, as a user starts it.
#include "tests/cli/Program.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

using px::test::occurrences;

TEST(SoundStart, WithSdlsDummyDriverTheProgramRunsSilentlyAndSaysSoOnce) {
    ASSERT_STREQ(std::getenv("SDL_AUDIODRIVER"), "dummy") << "the tests run with SDL's dummy driver";
    px::test::TempDir home("px-home");
    px::test::Program p(home.path, {});
    ASSERT_TRUE(p.waitForErr("started with")) << p.err();
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(), 0) << p.err();
    const std::string err = p.err();
    EXPECT_EQ(occurrences(err, "audio: SDL's dummy driver, sounds play silently"), 1u) << err;
    EXPECT_EQ(occurrences(err, "audio: no sound output"), 0u) << err;
}
