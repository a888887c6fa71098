// The sound player on a fake output in virtual time: mute rules, rate limits, the node pool,
// purring and the idle pause.
#include "app/senses/Sound.h"
#include "app/core/AppSettings.h"
#include "app/senses/Quiet.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "kit/core/Random.h"
#include "platform/fake/FakeAudioOut.h"
#include "platform/fake/MemoryDefaults.h"

#include <gtest/gtest.h>

#include <map>

// A namespace of its own: its little profile makers would meet other tests' in a unity build.
namespace px::test::sound {

namespace {

CatProfile cat(std::string id) {
    CatProfile p;
    p.id = std::move(id);
    return p;
}
CatProfile dog(std::string id) {
    CatProfile p = cat(std::move(id));
    p.species = "dog";
    return p;
}

// A player on a fake output, a virtual clock and a roster of its own.
struct SoundRig {
    FakeMediaClock clock{0};
    VirtualMainQueue queue{&clock};
    MemoryDefaults defaults;
    AppSettings settings{defaults, queue};
    FakeAudioOut audio;
    Random random{1};
    Sound sound{settings, audio, queue, clock, random};
    double hour = 12;
    bool call = false;
    std::map<PetId, PurrCheck> roster;
    Rect screen{0, 0, 1000, 800};
    CatProfile nelo = cat("nelo"), trixa = cat("trixa"), rex = dog("rex");

    SoundRig() {
        sound.setHour([this] { return hour; });
        sound.setInCall([this] { return call; });
        sound.setRoster([this](PetId id) -> std::optional<PurrCheck> {
            auto it = roster.find(id);
            if (it == roster.end())
                return std::nullopt;
            return it->second;
        });
    }

    Speaker speaker(std::uint64_t id, const CatProfile& p, double x = 500) {
        return {PetId{id}, p, x, screen};
    }
    // Voices and system sounds played so far (purr loops are the looping ones).
    std::size_t sounds() const {
        return std::count_if(audio.played.begin(), audio.played.end(), [](auto& p) { return !p.loop; });
    }
    // A cat that always passes the 80 % draw would need a scripted source; a voice attempt is
    // repeated until one is said instead.
    bool meowEventually(const Speaker& s, bool urgent = false) {
        const auto before = sounds();
        for (int i = 0; i < 50 && sounds() == before; ++i)
            sound.meow(s, urgent);
        return sounds() > before;
    }
};

struct SoundFixture : ::testing::Test, SoundRig {};

} // namespace

TEST(QuietHours, WholeHoursAcrossMidnightAndEqualBoundsNeverQuiet) {
    struct Case {
        bool on;
        int from, to;
        double hour;
        bool quiet;
    } cases[] = {
        {true, 22, 7, 21.99, false}, {true, 22, 7, 22.0, true},   {true, 22, 7, 23.5, true},
        {true, 22, 7, 0.0, true},    {true, 22, 7, 6.99, true},   {true, 22, 7, 7.0, false},
        {true, 9, 17, 8.99, false},  {true, 9, 17, 9.0, true},    {true, 9, 17, 16.99, true},
        {true, 9, 17, 17.0, false},  {true, 5, 5, 5.0, false},    {true, 5, 5, 4.5, false},
        {true, 5, 5, 17.0, false},   {false, 22, 7, 23.0, false}, {true, 0, 23, 22.99, true},
        {true, 23, 0, 23.5, true},   {true, 23, 0, 0.1, false},
    };
    for (const auto& c : cases) {
        SettingsValues s;
        s.quietHours = c.on;
        s.quietFrom = c.from;
        s.quietTo = c.to;
        EXPECT_EQ(quiet::inQuietHours(s, c.hour), c.quiet)
            << c.on << " " << c.from << "→" << c.to << " at " << c.hour;
    }
}

TEST(MuteRules, EachRuleSilencesVoicesAndOnlyVolumeAndCallsSilenceSystemSounds) {
    struct Case {
        const char* what;
        std::function<void(SettingsValues&)> change;
        double hour;
        bool inCall;
        bool cats, dogs, system;
    } cases[] = {
        {"defaults at noon", [](SettingsValues&) {}, 12, false, true, true, true},
        {"cat switch off", [](SettingsValues& s) { s.catSounds = false; }, 12, false, false, true, true},
        {"dog switch off", [](SettingsValues& s) { s.dogSounds = false; }, 12, false, true, false, true},
        {"volume 0.01", [](SettingsValues& s) { s.soundVolume = 0.01; }, 12, false, false, false, false},
        {"volume 0.011", [](SettingsValues& s) { s.soundVolume = 0.011; }, 12, false, true, true, true},
        {"paused", [](SettingsValues& s) { s.paused = true; }, 12, false, false, false, true},
        {"quiet hours", [](SettingsValues&) {}, 23, false, false, false, true},
        {"quiet hours off", [](SettingsValues& s) { s.quietHours = false; }, 23, false, true, true, true},
        {"call", [](SettingsValues&) {}, 12, true, false, false, false},
        {"call, not quiet in calls", [](SettingsValues& s) { s.quietInCalls = false; }, 12, true, true, true,
         true},
    };
    for (const auto& c : cases) {
        SettingsValues s;
        c.change(s);
        EXPECT_EQ(quiet::voicesAllowed(s, false, c.hour, c.inCall), c.cats) << c.what;
        EXPECT_EQ(quiet::voicesAllowed(s, true, c.hour, c.inCall), c.dogs) << c.what;
        EXPECT_EQ(quiet::systemSoundsAllowed(s, c.inCall), c.system) << c.what;
    }
}

TEST(SoundPan, ThreeQuartersToTheSideAtTheScreenEdges) {
    const Rect left{0, 0, 1000, 800}, right{1000, 0, 1600, 900};
    EXPECT_FLOAT_EQ(Sound::pan(500, left), 0);
    EXPECT_FLOAT_EQ(Sound::pan(0, left), -0.75f);
    EXPECT_FLOAT_EQ(Sound::pan(1000, left), 0.75f);
    EXPECT_FLOAT_EQ(Sound::pan(250, left), -0.375f);
    EXPECT_FLOAT_EQ(Sound::pan(-400, left), -0.75f); // beyond the edge stays at the edge
    EXPECT_FLOAT_EQ(Sound::pan(1800, right), 0);
    EXPECT_FLOAT_EQ(Sound::pan(1000, right), -0.75f);
    EXPECT_FLOAT_EQ(Sound::pan(300, Rect{}), 0); // no screen: centred, never NaN
    EXPECT_FLOAT_EQ(Sound::pan(std::nan(""), left), 0);
}

TEST_F(SoundFixture, MeowKeepsItsGapsPerCatAndAmongAllPets) {
    // The first voice passes both gaps.
    ASSERT_TRUE(meowEventually(speaker(1, nelo)));
    const double spoke = clock.now();
    EXPECT_EQ(sound.sinceAnyVoice(), 0);

    // Too soon for anyone: the global gap is 1.1 s.
    queue.advance(1.0);
    EXPECT_FALSE(meowEventually(speaker(2, trixa)));
    // Another cat may after 1.2 s; the first one may not after 3.4 s.
    queue.advance(0.2);
    EXPECT_TRUE(meowEventually(speaker(2, trixa)));
    queue.advance(spoke + 3.4 - clock.now());
    EXPECT_FALSE(meowEventually(speaker(1, nelo)));
    // Urgent needs only 2.5 s of its own gap (the global gap has passed too by now).
    EXPECT_TRUE(meowEventually(speaker(1, nelo), true));
}

TEST_F(SoundFixture, MeowSkipsOneInFiveAndNeedyCatsAskWithAMrraow) {
    int said = 0;
    for (int i = 0; i < 400; ++i) {
        const auto before = sounds();
        sound.meow(speaker(1, nelo), false);
        said += sounds() > before;
        queue.advance(4);
    }
    EXPECT_GT(said, 400 * 0.7);
    EXPECT_LT(said, 400 * 0.9);

    // Fill the cache with every variant of the four cat voices so that a played buffer names
    // its voice.
    std::map<const std::vector<float>*, Voice> which;
    for (Voice v : {Voice::meow, Voice::mew, Voice::mia, Voice::mrraow})
        for (int i = 0; i < 40; ++i)
            which[sound.cache().buffer(v, 1.0).get()] = v;
    ASSERT_EQ(which.size(), 12u);

    auto voices = [&](double hunger) {
        std::map<Voice, int> heard;
        for (int i = 0; i < 200; ++i) {
            const auto before = audio.played.size();
            Speaker s = speaker(1, nelo);
            s.hunger = hunger;
            sound.meow(s, false);
            if (audio.played.size() > before)
                ++heard[which.at(audio.played.back().buffer.get())];
            queue.advance(4);
        }
        return heard;
    };
    auto calm = voices(0.2);
    EXPECT_EQ(calm.count(Voice::mrraow), 0u);
    EXPECT_GT(calm[Voice::meow], calm[Voice::mew]);
    EXPECT_GT(calm[Voice::mew], 10);
    EXPECT_GT(calm[Voice::mia], 10);
    auto hungry = voices(0.7);
    EXPECT_EQ(hungry.count(Voice::mew) + hungry.count(Voice::mia), 0u);
    EXPECT_GT(hungry[Voice::mrraow], 30);
    EXPECT_GT(hungry[Voice::meow], 30);
    // Hunger only counts while the hunger switch is on.
    settings.set(&SettingsValues::hunger, false);
    EXPECT_EQ(voices(0.9).count(Voice::mrraow), 0u);
}

TEST_F(SoundFixture, DogsBarkAndWhineWithTheirOwnGapsAndNeverMeowOrPurr) {
    sound.bark(speaker(5, rex));
    EXPECT_EQ(sounds(), 1u);
    queue.advance(1.1);
    sound.bark(speaker(5, rex));
    EXPECT_EQ(sounds(), 1u);
    queue.advance(0.15);
    sound.bark(speaker(5, rex));
    EXPECT_EQ(sounds(), 2u);
    // Whining needs 4 s of the dog's own quiet and 1 s of everyone's.
    queue.advance(3.0);
    sound.whine(speaker(5, rex));
    EXPECT_EQ(sounds(), 2u);
    queue.advance(1.1);
    sound.whine(speaker(5, rex));
    EXPECT_EQ(sounds(), 3u);

    queue.advance(10);
    for (int i = 0; i < 30; ++i)
        sound.meow(speaker(5, rex), false);
    sound.bark(speaker(1, nelo));
    sound.whine(speaker(1, nelo));
    sound.purr(speaker(5, rex), 4);
    EXPECT_EQ(audio.played.size(), 3u);

    settings.set(&SettingsValues::dogSounds, false);
    queue.advance(10);
    sound.bark(speaker(5, rex));
    EXPECT_EQ(sounds(), 3u);
}

TEST_F(SoundFixture, FourVoicesAtOnceAndAFifthIsDroppedButCounted) {
    for (std::uint64_t id = 1; id <= 5; ++id)
        sound.say(Voice::whine, speaker(id, rex, 100.0 * id));
    EXPECT_EQ(sounds(), 4u);
    EXPECT_EQ(sound.sinceAnyVoice(), 0);
    // The dropped dog spoke as far as its own gap is concerned.
    queue.advance(1.2);
    sound.whine(speaker(5, rex));
    EXPECT_EQ(sounds(), 4u);

    // Each voice had its own node with the volume and pan of its pet.
    std::set<AudioOut::NodeId> nodes;
    for (const auto& p : audio.played) {
        nodes.insert(p.node);
        EXPECT_FLOAT_EQ(audio.volumes[p.node], 0.45f * 0.7f);
    }
    EXPECT_EQ(nodes.size(), 4u);
    EXPECT_FLOAT_EQ(audio.pans[audio.played[0].node], -0.6f);

    // Once the longest whine is over (plus 0.05 s), all nodes are free again.
    std::size_t longest = 0;
    for (const auto& p : audio.played)
        longest = std::max(longest, p.buffer->size());
    queue.advance(double(longest) / 44100 + 0.06 - 1.2);
    for (std::uint64_t id = 11; id <= 14; ++id)
        sound.say(Voice::bark, speaker(id, rex));
    EXPECT_EQ(sounds(), 8u);
}

TEST_F(SoundFixture, MutedSoundsTable) {
    auto trySounds = [&] {
        queue.advance(10);
        const auto before = audio.played.size();
        meowEventually(speaker(1, nelo));
        const bool voice = audio.played.size() > before;
        sound.purr(speaker(1, nelo), 4);
        const bool purr = sound.purring() > 0;
        const auto b2 = audio.played.size();
        sound.system("Tink", 0.35f);
        const bool sys = audio.played.size() > b2;
        const auto b3 = audio.played.size();
        sound.sample(&nelo);
        const bool sample = audio.played.size() > b3;
        queue.advance(10); // let any purr fade
        return std::array<bool, 4>{voice, purr, sys, sample};
    };
    roster[PetId{1}] = {500, screen, true, false};
    EXPECT_EQ(trySounds(), (std::array<bool, 4>{true, true, true, true}));
    settings.set(&SettingsValues::soundVolume, 0.01);
    EXPECT_EQ(trySounds(), (std::array<bool, 4>{false, false, false, false}));
    settings.set(&SettingsValues::soundVolume, 0.7);
    settings.set(&SettingsValues::paused, true);
    EXPECT_EQ(trySounds(), (std::array<bool, 4>{false, false, true, true}));
    settings.set(&SettingsValues::paused, false);
    hour = 23;
    EXPECT_EQ(trySounds(), (std::array<bool, 4>{false, false, true, true}));
    hour = 12;
    call = true;
    EXPECT_EQ(trySounds(), (std::array<bool, 4>{false, false, false, true}));
}

TEST_F(SoundFixture, SystemSoundsHaveTheirOwnNodesAndUnknownNamesPlayNothing) {
    sound.system("Sosumi", 1);
    EXPECT_EQ(audio.starts, 0); // not even the device is woken
    for (std::uint64_t id = 1; id <= 4; ++id)
        sound.say(Voice::mrraow, speaker(id, nelo));
    sound.system("Glass", 0.35f);
    ASSERT_EQ(sounds(), 5u);
    const auto& blip = audio.played.back();
    EXPECT_FLOAT_EQ(audio.volumes[blip.node], 0.35f); // at the default volume 0.7 the factor is 1
    EXPECT_FLOAT_EQ(audio.pans[blip.node], 0);
    settings.set(&SettingsValues::soundVolume, 0.35);
    sound.system("Pop", 0.5f);
    EXPECT_FLOAT_EQ(audio.volumes[audio.played.back().node], 0.25f);
}

TEST_F(SoundFixture, SampleIgnoresRateLimitsAndPlaysAtThePetsPitchCentred) {
    sound.say(Voice::meow, speaker(1, nelo, 0));
    sound.sample(&trixa);
    sound.sample(nullptr);
    ASSERT_EQ(sounds(), 3u);
    EXPECT_FLOAT_EQ(audio.pans[audio.played[1].node], 0);
    EXPECT_FLOAT_EQ(audio.volumes[audio.played[1].node], 0.7f * 0.55f);
    // Trixa's meow is one of the three made at her pitch.
    std::set<const std::vector<float>*> trixas;
    for (int i = 0; i < 40; ++i)
        trixas.insert(sound.cache().buffer(Voice::meow, 0.84).get());
    EXPECT_TRUE(trixas.count(audio.played[1].buffer.get()));
}

TEST_F(SoundFixture, PurrFadesInOverSixTenthsAndOutOverSevenTenths) {
    roster[PetId{1}] = {500, screen, true, false};
    // Two seconds and a little: the purr's end falls between two steps, not on one, where the
    // floating-point sum of the steps decides which side it lands.
    sound.purr(speaker(1, nelo), 2.02);
    ASSERT_EQ(audio.played.size(), 1u);
    EXPECT_TRUE(audio.played[0].loop);
    const auto node = audio.played[0].node;
    EXPECT_EQ(audio.volumes[node], 0);

    queue.advance(0.56); // 11 steps
    EXPECT_LT(*sound.purrLevel(PetId{1}), 0.224f);
    EXPECT_GT(*sound.purrLevel(PetId{1}), 0.2f);
    queue.advance(0.05); // the 12th
    EXPECT_FLOAT_EQ(*sound.purrLevel(PetId{1}), 0.224f);
    EXPECT_FLOAT_EQ(audio.volumes[node], 0.224f);

    // A second request never shortens the purr, nor makes a second node.
    sound.purr(speaker(1, nelo), 0.1);
    EXPECT_EQ(audio.played.size(), 1u);
    queue.advance(2 - 0.61); // the request ends before the next step
    queue.advance(0.66);     // 13 steps down
    ASSERT_TRUE(sound.purrLevel(PetId{1}));
    EXPECT_GT(*sound.purrLevel(PetId{1}), 0);
    queue.advance(0.05); // the 14th
    EXPECT_FALSE(sound.purrLevel(PetId{1}));
    EXPECT_EQ(audio.nodes.count(node), 0u);
    EXPECT_EQ(sound.purring(), 0u);
}

TEST_F(SoundFixture, PurrFollowsThePetAndEndsWhenThePetStopsLeavesOrIsMuted) {
    struct Case {
        const char* what;
        std::function<void(SoundRig&)> interrupt;
    } cases[] = {
        {"own purr over", [](SoundRig& f) { f.roster[PetId{1}].purring = false; }},
        {"gone outside", [](SoundRig& f) { f.roster[PetId{1}].outside = true; }},
        {"left the roster", [](SoundRig& f) { f.roster.erase(PetId{1}); }},
        {"cat voices off", [](SoundRig& f) { f.settings.set(&SettingsValues::catSounds, false); }},
        {"quiet hours", [](SoundRig& f) { f.hour = 22; }},
        {"a call", [](SoundRig& f) { f.call = true; }},
        {"paused", [](SoundRig& f) { f.settings.set(&SettingsValues::paused, true); }},
    };
    for (const auto& c : cases) {
        SoundRig f;
        f.roster[PetId{1}] = {500, f.screen, true, false};
        f.sound.purr(f.speaker(1, f.nelo), 60);
        f.queue.advance(1);
        const auto node = f.audio.played.at(0).node;
        f.roster[PetId{1}].x = 1000;
        f.queue.advance(0.05);
        EXPECT_FLOAT_EQ(f.audio.pans[node], 0.75f) << c.what;
        c.interrupt(f);
        f.queue.advance(0.71);
        EXPECT_EQ(f.sound.purring(), 0u) << c.what;
        EXPECT_EQ(f.audio.nodes.count(node), 0u) << c.what;
    }
}

TEST_F(SoundFixture, VolumeChangesReachASoundingPurr) {
    roster[PetId{1}] = {500, screen, true, false};
    sound.purr(speaker(1, nelo), 60);
    queue.advance(1);
    settings.set(&SettingsValues::soundVolume, 0.5);
    queue.advance(0.05);
    EXPECT_FLOAT_EQ(*sound.purrLevel(PetId{1}), 0.16f); // lowered at once
    settings.set(&SettingsValues::soundVolume, 1.0);
    queue.advance(0.05);
    EXPECT_NEAR(*sound.purrLevel(PetId{1}), 0.16f + 0.32f / 12, 1e-6); // raised by a fade
}

TEST_F(SoundFixture, ANewPetInheritsNoPurrAndNoRateLimitOfAPetThatWent) {
    roster[PetId{1}] = {500, screen, true, false};
    sound.purr(speaker(1, nelo), 60);
    queue.advance(1);
    // Pet 1 is removed; pet 2 comes with the same profile.
    roster.erase(PetId{1});
    roster[PetId{2}] = {500, screen, true, false};
    sound.purr(speaker(2, nelo), 60);
    EXPECT_EQ(*sound.purrLevel(PetId{2}), 0); // its own purr, fading in from silence
    queue.advance(0.05);
    EXPECT_NEAR(*sound.purrLevel(PetId{2}), 0.224f / 12, 1e-6);
    queue.advance(0.7);
    EXPECT_FALSE(sound.purrLevel(PetId{1}));
    EXPECT_EQ(sound.purring(), 1u);
}

TEST_F(SoundFixture, OutputPausesSixSecondsAfterTheLastSoundEnded) {
    sound.say(Voice::bark, speaker(5, rex));
    ASSERT_TRUE(audio.running());
    const double length = double(audio.played[0].buffer->size()) / 44100;
    queue.advance(length + 5.9);
    EXPECT_TRUE(audio.running());
    queue.advance(0.2);
    EXPECT_FALSE(audio.running());
    EXPECT_EQ(audio.stops, 1);

    // A purr keeps it running; when the purr is gone it pauses 6 s later.
    roster[PetId{1}] = {500, screen, true, false};
    sound.purr(speaker(1, nelo), 10);
    EXPECT_TRUE(audio.running());
    queue.advance(10 + 0.75); // faded out
    EXPECT_EQ(sound.purring(), 0u);
    queue.advance(5.9);
    EXPECT_TRUE(audio.running());
    queue.advance(0.2);
    EXPECT_FALSE(audio.running());
}

TEST_F(SoundFixture, WithoutADeviceNothingPlaysAndTheNextSoundTriesAgain) {
    audio.available = false;
    sound.say(Voice::meow, speaker(1, nelo));
    sound.purr(speaker(1, nelo), 4);
    sound.system("Tink", 1);
    EXPECT_EQ(audio.played.size(), 0u);
    EXPECT_EQ(audio.starts, 3);
    EXPECT_EQ(sound.purring(), 0u);
    audio.available = true;
    sound.say(Voice::meow, speaker(2, nelo));
    EXPECT_EQ(audio.played.size(), 1u);
}

} // namespace px::test::sound
