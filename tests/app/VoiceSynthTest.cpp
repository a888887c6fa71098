// The synthesised voices, purr and system sounds as numbers: generator, pitch table, cache,
// shapes of the buffers, and the WAV writer.
#include "app/senses/VoiceSynth.h"
#include "app/senses/SeededRandom.h"
#include "app/senses/Sound.h"
#include "app/senses/SystemSounds.h"
#include "app/senses/VoiceCache.h"
#include "app/senses/WavFile.h"
#include "kit/core/Random.h"
#include "kit/model/CatProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace px;

namespace {

float peakOf(const std::vector<float>& s) {
    float p = 0;
    for (float v : s)
        p = std::max(p, std::abs(v));
    return p;
}

// The strongest period (in samples) of a stretch, by autocorrelation between `minLag` and `maxLag`.
double periodAt(const std::vector<float>& s, std::size_t from, std::size_t len, int minLag, int maxLag) {
    double best = -1;
    int bestLag = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double sum = 0;
        for (std::size_t i = from; i < from + len; ++i)
            sum += double(s[i]) * s[i + lag];
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    // Refine between samples with a parabola through the neighbours.
    auto corr = [&](int lag) {
        double sum = 0;
        for (std::size_t i = from; i < from + len; ++i)
            sum += double(s[i]) * s[i + lag];
        return sum;
    };
    const double a = corr(bestLag - 1), b = corr(bestLag), c = corr(bestLag + 1);
    const double d = a - 2 * b + c;
    return bestLag + (d != 0 ? 0.5 * (a - c) / d : 0);
}

CatProfile pet(std::string id, std::optional<std::string> species = {},
               std::optional<std::string> sprite = {}) {
    CatProfile p;
    p.id = std::move(id);
    p.species = std::move(species);
    p.sprite = std::move(sprite);
    return p;
}

} // namespace

TEST(SeededRandom, FollowsSplitMix64FromTheSeedPlusOneStep) {
    // SplitMix64's reference outputs for seed 0 are e220a839…, 6e789e6a…, 06c45d18…, f88bb8a8…;
    // construction already takes one step, so seed 0 starts at the second.
    SeededRandom r(0);
    EXPECT_EQ(r.next(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(r.next(), 0x06C45D188009454Full);
    EXPECT_EQ(r.next(), 0xF88BB8A8724C81ECull);

    // Bounded draws stay below the bound and reach both ends of a closed range.
    SeededRandom b(42);
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        auto v = b.below(3);
        ASSERT_LT(v, 3u);
        seen.insert(v);
        double u = b.uniform(-1, 1);
        ASSERT_GE(u, -1);
        ASSERT_LE(u, 1);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(SeededRandom(5).uniform(2, 2), 2);
}

TEST(SoundPitch, FixedPetsAndAStableHashForTheRest) {
    struct Case {
        CatProfile profile;
        double pitch;
    } cases[] = {
        {pet("nelo"), 1.0},
        {pet("trixa"), 0.84},
        {pet("wumbi"), 1.17},
        {pet(""), 0.90},       // FNV-1a of nothing is its offset basis, 0x811C9DC5
        {pet("a"), 0.97},      // 0xE40C292C
        {pet("foobar"), 0.93}, // 0xBF9CF968
        {pet("mimi"), 1.10},   // 0x628C0039: a cat that is neither of the three
        {pet("balu", "dog"), 0.8},
        {pet("frieda", "dog"), 1.15},
        {pet("rex", "dog"), 0.95},
        {pet("x1", "dog", "balu"), 0.8}, // a dog's breed key comes before its id
        {pet("frieda", "dog", "rex"), 0.95},
        {pet("balu", std::nullopt, "frieda"), 1.00}, // a cat goes by its id alone: 0x3D8F218F
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Sound::pitch(c.profile), c.pitch, 1e-12)
            << c.profile.id << " " << c.profile.species.value_or("cat");
}

TEST(VoiceCache, KeysByTruncatedHundredthsAndAtMostThreeVariants) {
    EXPECT_EQ(VoiceCache::key(Voice::meow, 1.0, 0), "meow-100-0");
    EXPECT_EQ(VoiceCache::key(Voice::meow, 1.005, 2), "meow-100-2"); // shares 1.0's sounds
    EXPECT_EQ(VoiceCache::key(Voice::whine, 0.849, 1), "whine-84-1");
    EXPECT_EQ(VoiceCache::key(Voice::mrraow, 1.16, 0), "mrraow-116-0");
    // Every pitch a pet can have keeps its own key, although pitch × 100 falls just short of
    // the whole number for some of them in doubles.
    std::set<std::int64_t> keys;
    for (int k = 0; k < 32; ++k)
        keys.insert(synth::pitchKey(0.85 + k / 100.0));
    EXPECT_EQ(keys.size(), 32u);
    EXPECT_EQ(*keys.begin(), 85);
    EXPECT_EQ(*keys.rbegin(), 116);

    Random random(7);
    VoiceCache cache(random);
    std::set<const std::vector<float>*> distinct;
    for (int i = 0; i < 4; ++i)
        distinct.insert(cache.buffer(Voice::meow, 1.0).get());
    EXPECT_LE(distinct.size(), 3u);
    for (int i = 0; i < 60; ++i)
        distinct.insert(cache.buffer(Voice::meow, 1.0).get());
    EXPECT_EQ(distinct.size(), 3u);
    EXPECT_EQ(cache.synthesised(), 3); // once all three exist, nothing more is made
    cache.buffer(Voice::meow, 1.005);
    EXPECT_EQ(cache.synthesised(), 3);

    // The program's seed picks the variants, so a seeded run repeats them.
    Random again(7);
    VoiceCache other(again);
    Random replay(7);
    VoiceCache first(replay);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(*first.buffer(Voice::mew, 0.9), *other.buffer(Voice::mew, 0.9));

    EXPECT_EQ(cache.purrLoop(1.0).get(), cache.purrLoop(1.004).get());
}

TEST(VoiceSynth, EveryVoiceHasItsLengthPeakAndSilentEdges) {
    struct Case {
        Voice v;
        double duration, spread; // seconds, relative random spread
        float peak;
    } cases[] = {
        {Voice::meow, 0.62, 0.15, 0.85f},  {Voice::mew, 0.3, 0.15, 0.85f},
        {Voice::mrraow, 0.95, 0.1, 0.85f}, {Voice::mia, 0.45, 0.12, 0.85f},
        {Voice::trill, 0.4, 0.1, 0.85f},   {Voice::hiss, 0.75, 0.15, 0.8f},
        {Voice::bark, 0.2, 0.12, 0.85f},   {Voice::whine, 0.85, 0.12, 0.85f},
    };
    for (const auto& c : cases) {
        for (std::uint64_t seed : {1ull, 99ull, 123456789ull}) {
            const auto s = synth::voice(c.v, 1.0, seed);
            const std::string what = std::string(voice::toString(c.v)) + " seed " + std::to_string(seed);
            const double seconds = double(s.size()) / synth::sampleRate;
            EXPECT_GE(seconds, c.duration * (1 - c.spread) - 1e-3) << what;
            EXPECT_LE(seconds, c.duration * (1 + c.spread) + 1e-3) << what;
            EXPECT_NEAR(peakOf(s), c.peak, 1e-6) << what;
            EXPECT_EQ(s.front(), 0.0f) << what; // every sound starts in silence
            const float tail = std::abs(s.back());
            EXPECT_LT(tail, 0.01f) << what;
            EXPECT_EQ(s, synth::voice(c.v, 1.0, seed)) << what; // a seed always gives the same sound
        }
        EXPECT_NE(synth::voice(c.v, 1.0, 1), synth::voice(c.v, 1.0, 2)) << voice::toString(c.v);
    }
}

TEST(VoiceSynth, PitchScalesTheFundamentalAndKeepsTheShape) {
    // The same seed draws the same jitter and length, so only the pitch factor differs.
    const auto mid = synth::voice(Voice::meow, 1.0, 11);
    const auto low = synth::voice(Voice::meow, 0.84, 11);
    ASSERT_EQ(mid.size(), low.size());
    // At 30 % of a meow its contour peaks: about 610 × 1.3 Hz at pitch 1, a period near 56 samples.
    const std::size_t at = std::size_t(mid.size() * 0.3) - 512;
    const double pMid = periodAt(mid, at, 1024, 35, 90);
    const double pLow = periodAt(low, at, 1024, 40, 110);
    EXPECT_GT(pMid, 44100 / (610 * 1.45));
    EXPECT_LT(pMid, 44100 / (610 * 1.15));
    EXPECT_NEAR(pMid / pLow, 0.84, 0.02);

    // A bark is far lower: 610 × 0.42 Hz at its start.
    const auto bark = synth::voice(Voice::bark, 1.0, 11);
    const double pBark = periodAt(bark, bark.size() / 5 - 400, 800, 90, 240);
    EXPECT_GT(44100 / pBark, 610 * 0.42 * 1.0);
    EXPECT_LT(44100 / pBark, 610 * 0.42 * 1.5);
}

TEST(VoiceSynth, HissIsAlwaysTheSameNoiseAndOnlyItsLengthVaries) {
    std::vector<std::vector<float>> hisses;
    for (std::uint64_t seed = 1; seed < 40; ++seed)
        hisses.push_back(synth::voice(Voice::hiss, 1.0, seed));
    bool sawDifferentLengths = false;
    for (const auto& h : hisses) {
        if (h.size() != hisses[0].size()) {
            sawDifferentLengths = true;
            continue;
        }
        EXPECT_EQ(h, hisses[0]);
    }
    EXPECT_TRUE(sawDifferentLengths);
    // Pitch has no say in a hiss.
    EXPECT_EQ(synth::voice(Voice::hiss, 0.8, 3), synth::voice(Voice::hiss, 1.2, 3));
}

TEST(VoiceSynth, VowelTrackInterpolatesBetweenItsKeyframes) {
    using synth::Vowel;
    const synth::VowelKey meow[] = {{0, Vowel::i}, {0.32, Vowel::a}, {1.0, Vowel::u}};
    const auto& i = synth::formants(Vowel::i);
    const auto& a = synth::formants(Vowel::a);
    const auto& u = synth::formants(Vowel::u);
    EXPECT_EQ(synth::vowelAt(meow, 0), i);
    EXPECT_EQ(synth::vowelAt(meow, 0.32), a);
    EXPECT_EQ(synth::vowelAt(meow, 1.0), u);
    EXPECT_EQ(synth::vowelAt(meow, 1.3), u);
    const auto half = synth::vowelAt(meow, 0.16);
    EXPECT_DOUBLE_EQ(half[0].centre, (380 + 850) / 2.0);
    EXPECT_DOUBLE_EQ(half[1].bandwidth, (220 + 200) / 2.0);
    EXPECT_DOUBLE_EQ(half[2].gain, (0.25 + 0.3) / 2);
    // A held vowel (two keyframes with one vowel) stays put, a keyframe pair at one time gives
    // the start.
    const synth::VowelKey mrraow[] = {{0, Vowel::u}, {0.18, Vowel::u}, {0.4, Vowel::a}, {1.0, Vowel::u}};
    EXPECT_EQ(synth::vowelAt(mrraow, 0.1), u);
    EXPECT_EQ(synth::vowelAt(mrraow, 0.4), a);
    const synth::VowelKey same[] = {{0.5, Vowel::i}, {0.5, Vowel::a}};
    EXPECT_EQ(synth::vowelAt(same, 0.7), i);
}

TEST(VoiceSynth, PurrLoopBreathesInThenOutWithAPause) {
    for (double pitch : {0.84, 1.0, 1.17}) {
        const auto s = synth::purrLoop(pitch);
        EXPECT_EQ(s.size(), std::size_t(2.3 / std::sqrt(pitch) * 44100)) << pitch;
        EXPECT_NEAR(peakOf(s), 0.9f, 1e-6) << pitch;
        EXPECT_EQ(s, synth::purrLoop(pitch)) << pitch;
        // Silent between 40 % and 43 %, and at both ends so that the loop joins without a click.
        const std::size_t n = s.size();
        for (std::size_t i = std::size_t(0.4 * n) + 1; i < std::size_t(0.43 * n); ++i)
            ASSERT_EQ(s[i], 0.0f) << pitch << " at " << i;
        EXPECT_EQ(s.front(), 0.0f);
        EXPECT_LT(std::abs(s.back()), 0.001f);
        // The second breath is the louder one.
        auto loudness = [&](double from, double to) {
            double e = 0;
            for (std::size_t i = std::size_t(from * n); i < std::size_t(to * n); ++i)
                e += double(s[i]) * s[i];
            return e / ((to - from) * n);
        };
        EXPECT_GT(loudness(0.5, 0.85), loudness(0.1, 0.3)) << pitch;
    }
}

TEST(SystemSounds, SevenShortBlipsAndNothingForOtherNames) {
    for (auto name : systemSounds::names) {
        auto s = systemSounds::make(name);
        ASSERT_TRUE(s) << name;
        EXPECT_GT(s->size(), 44100u / 20) << name;
        EXPECT_LT(s->size(), 44100u) << name;
        EXPECT_NEAR(peakOf(*s), 0.7f, 1e-6) << name;
        EXPECT_LT(std::abs(s->front()), 0.01f) << name;
        EXPECT_LT(std::abs(s->back()), 0.01f) << name;
    }
    EXPECT_FALSE(systemSounds::make("tink"));
    EXPECT_FALSE(systemSounds::make(""));
    EXPECT_FALSE(systemSounds::make("Sosumi"));
}

TEST(WavFile, AFullDiskIsAnErrorNotSuccess) {
    const std::vector<float> samples(44100, 0.25f);
    // /dev/full takes the open and refuses every byte, as a full disk does.
    auto r = wav::write(samples, "/dev/full");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().describe().find("/dev/full"), std::string::npos) << r.error().describe();
    EXPECT_FALSE(wav::write(samples, "/no/such/folder/x.wav"));
}
