// The SDL output with SDL's disk driver, which writes what the device would play into a file.
#include "platform/linux/SdlAudioOut.h"
#include "tests/cli/Program.h"
#include "tests/common/TempDir.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace px;

TEST(SdlAudioOut, TheDeviceHearsOurMixPannedAndThenSilence) {
    test::TempDir dir("px-audio");
    const auto file = dir.path / "device.raw";
    const std::string before = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);

    std::vector<float> ramp(2000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.1f + 0.5f * float(i % 100) / 100;
    {
        SdlAudioOut out;
        ASSERT_TRUE(out.start());
        EXPECT_TRUE(out.running());
        const auto node = out.addNode();
        out.setVolume(node, 0.5f);
        out.setPan(node, -0.75f);
        out.play(node, std::make_shared<const std::vector<float>>(ramp), false);
        // The disk device writes at the pace of a real one, on SDL's own thread: the whole sound
        // and some silence after it are in the file when that thread has had its turns, which on a
        // busy machine can take longer than the sound itself.
        auto heard = [&] {
            const std::string raw = test::readFile(file);
            const auto* samples = reinterpret_cast<const float*>(raw.data());
            const std::size_t n = raw.size() / sizeof(float);
            std::size_t first = 0;
            while (first < n && samples[first] == 0)
                ++first;
            return first < n && n >= first + 2 * ramp.size() + 200;
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!heard() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        out.stop();
        EXPECT_FALSE(out.running());
    }
    if (before.empty())
        ::unsetenv("SDL_AUDIODRIVER");
    else
        ::setenv("SDL_AUDIODRIVER", before.c_str(), 1);

    // 32-bit float stereo frames, as the mixer rendered them.
    const std::string raw = test::readFile(file);
    std::vector<float> f(raw.size() / sizeof(float));
    std::memcpy(f.data(), raw.data(), f.size() * sizeof(float));
    std::size_t start = 0;
    while (start < f.size() && f[start] == 0)
        ++start;
    ASSERT_EQ(start % 2, 0u) << "the sound starts on a left sample";
    ASSERT_GE(f.size(), start + 2 * ramp.size() + 200) << "the device kept playing after the sound";
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ASSERT_FLOAT_EQ(f[start + 2 * i], ramp[i] * 0.5f) << i;
        ASSERT_FLOAT_EQ(f[start + 2 * i + 1], ramp[i] * 0.5f * 0.25f) << i;
    }
    for (std::size_t i = start + 2 * ramp.size(); i < f.size(); ++i)
        ASSERT_EQ(f[i], 0.0f) << i;
}

// A quiet output lets go of SDL's audio altogether (its device watch would keep waking the
// program), and the next sound brings it back.
TEST(SdlAudioOut, StoppingLetsGoOfTheAudioSubsystemAndTheNextStartReturns) {
    SdlAudioOut out;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(out.start()) << round;
        EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << round;
        out.stop();
        EXPECT_FALSE(out.running());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << round;
    }
}
