// The mixer as the audio device hears it: rendered through the recording fake output.
#include "platform/fake/FakeAudioOut.h"

#include <gtest/gtest.h>

using namespace px;

namespace {

AudioBuffer buffer(std::vector<float> s) {
    return std::make_shared<const std::vector<float>>(std::move(s));
}

} // namespace

TEST(AudioMixer, VolumeAndPanPerNodeSummedIntoStereo) {
    FakeAudioOut out;
    auto a = out.addNode();
    auto b = out.addNode();
    out.setVolume(a, 0.5f);
    out.setPan(a, -0.75f);
    out.play(a, buffer({0.4f, 0.4f, 0.4f}), false);
    out.setPan(b, 0.75f);
    out.play(b, buffer({0.2f, -0.2f}), false);

    auto f = out.pull(4);
    ASSERT_EQ(f.size(), 8u);
    // Node a: the near (left) side at its volume, the far side at a quarter of it. Node b: the other way.
    EXPECT_FLOAT_EQ(f[0], 0.4f * 0.5f + 0.2f * 0.25f);
    EXPECT_FLOAT_EQ(f[1], 0.4f * 0.5f * 0.25f + 0.2f);
    EXPECT_FLOAT_EQ(f[2], 0.2f - 0.2f * 0.25f);
    EXPECT_FLOAT_EQ(f[3], 0.05f - 0.2f);
    EXPECT_FLOAT_EQ(f[4], 0.2f);
    EXPECT_FLOAT_EQ(f[5], 0.05f);
    // Both ended: silence, and it stays silent.
    EXPECT_EQ(f[6], 0.0f);
    EXPECT_EQ(f[7], 0.0f);
    EXPECT_EQ(out.pull(3), std::vector<float>(6, 0.0f));
}

TEST(AudioMixer, CentredNodeIsFullOnBothSidesAndMonoIgnoresPan) {
    FakeAudioOut out;
    auto n = out.addNode();
    out.play(n, buffer({0.3f, -0.6f}), false);
    EXPECT_EQ(out.pull(2), (std::vector<float>{0.3f, 0.3f, -0.6f, -0.6f}));
    out.setPan(n, 1.0f);
    out.setVolume(n, 0.5f);
    out.play(n, buffer({0.8f}), false);
    EXPECT_EQ(out.pull(1, 1), std::vector<float>{0.4f});
}

TEST(AudioMixer, LoopsWrapAndANewBufferReplacesTheOldFromItsStart) {
    FakeAudioOut out;
    auto n = out.addNode();
    out.play(n, buffer({1, 2, 3}), true);
    out.setVolume(n, 0.1f);
    auto f = out.pull(7, 1);
    EXPECT_EQ(f, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f}));
    out.play(n, buffer({-1, -2}), false);
    EXPECT_EQ(out.pull(3, 1), (std::vector<float>{-0.1f, -0.2f, 0.0f}));
    out.play(n, buffer({5}), true);
    out.stopNode(n);
    EXPECT_EQ(out.pull(2, 1), (std::vector<float>{0, 0}));
    // The sink kept everything the device pulled, in order.
    EXPECT_EQ(out.sink.size(), 7u + 3u + 2u);
}

TEST(AudioMixer, LoudSumsAreHeldToFullScaleAndBadValuesAreTamed) {
    FakeAudioOut out;
    for (int i = 0; i < 4; ++i) {
        auto n = out.addNode();
        out.play(n, buffer({0.9f, -0.9f}), false);
    }
    EXPECT_EQ(out.pull(2), (std::vector<float>{1, 1, -1, -1}));

    auto n = out.addNode();
    out.setVolume(n, std::numeric_limits<float>::quiet_NaN());
    out.setPan(n, std::numeric_limits<float>::infinity());
    out.play(n, buffer({0.5f}), false);
    EXPECT_EQ(out.pull(1), (std::vector<float>{0, 0}));

    // A removed node is gone, an unknown node is ignored, an empty buffer plays nothing.
    auto m = out.addNode();
    out.play(m, buffer({0.5f}), true);
    out.removeNode(m);
    out.play(m, buffer({0.5f}), true);
    auto e = out.addNode();
    out.play(e, buffer({}), true);
    EXPECT_EQ(out.pull(2), std::vector<float>(4, 0.0f));
}
