#pragma once
#include "WorldFixture.h"

#include "app/senses/PetSounds.h"

#include "kit/core/Random.h"
#include "kit/sprites/SpriteFrame.h"
#include "kit/sprites/SpriteSet.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace px::test {

// A random source that gives the values a test lists, in unit terms (0 gives a range's low end,
// 1 its high end), and fails the test on a draw nobody listed. Draws that do not matter can be
// allowed with `lenient`, which then answers 0.5.
class ScriptedRandom final : public Random {
  public:
    std::deque<double> values;
    bool lenient = false;
    int draws = 0;

    void script(std::initializer_list<double> v) { values.insert(values.end(), v); }

    double unit() override { return next(); }
    double rnd(double a, double b) override { return a + (b - a) * next(); }
    std::int64_t integer(std::int64_t lo, std::int64_t hi) override {
        double v = next();
        auto i = lo + std::int64_t(v * double(hi - lo + 1));
        return i > hi ? hi : i;
    }

  private:
    double next() {
        ++draws;
        if (values.empty()) {
            if (!lenient)
                ADD_FAILURE() << "unexpected random draw #" << draws;
            return 0.5;
        }
        double v = values.front();
        values.pop_front();
        return v;
    }
};

// Two frames for every kind of animation, 0.1 s each, looping where the kind loops.
inline SpriteSetPtr tinySprites() {
    static SpriteSetPtr set = [] {
        std::map<AnimKind, SpriteAnimation> anims;
        for (AnimKind k : anim::allCases) {
            SpriteAnimation a;
            a.loops = anim::loops(k);
            for (int i = 0; i < 2; ++i) {
                PixelCanvas c(32, 32);
                for (int y = 8; y < 32; ++y)
                    for (int x = 8; x < 24; ++x)
                        c.set(x, y, RGBA{200, 120, 40, 255});
                a.frames.push_back(SpriteFrame::make(std::move(c), 0.1));
            }
            anims.emplace(k, std::move(a));
        }
        return std::make_shared<const SpriteSet>(std::move(anims), std::set<AnimKind>{});
    }();
    return set;
}

// Items a test puts on the desktop; by default there is none, as in the program until the items
// come. Records what the pets did with them.
class TestItems final : public PetItems {
  public:
    std::optional<Flap> flapState;
    std::map<PropKind, Item> props;
    std::map<ToyKind, Toy> toys;
    std::map<PropKind, double> levels;
    bool fountainRuns = false;
    bool laser = false;
    Point dot;
    std::vector<int> treats;
    std::optional<double> sun;
    std::optional<GiftKind> carried;
    int propReleases = 0;
    int giftDrops = 0;
    std::vector<double> swings;
    std::vector<PetId> inBox;

    void releaseProps(PetId) override { ++propReleases; }
    std::optional<Prop> prop(PropKind kind) const override {
        auto it = props.find(kind);
        if (it == props.end())
            return std::nullopt;
        Prop p;
        static_cast<Item&>(p) = it->second;
        return p;
    }
    double bowlLevel(PropKind kind) const override {
        auto it = levels.find(kind);
        return it == levels.end() ? 0 : it->second;
    }
    bool fountainOn() const override { return fountainRuns; }
    bool laserOn() const override { return laser; }
    Point laserDot() const override { return dot; }
    std::vector<int> availableTreats(PetId, const std::set<int>& skipping) const override {
        std::vector<int> out;
        for (int t : treats)
            if (!skipping.count(t))
                out.push_back(t);
        return out;
    }
    std::optional<double> sunSpot(PetId) const override { return sun; }
    std::optional<Toy> toy(ToyKind kind) const override {
        auto it = toys.find(kind);
        if (it == toys.end())
            return std::nullopt;
        Toy t = it->second;
        if (kind == ToyKind::box)
            t.occupants = int(inBox.size());
        return t;
    }
    void hitToy(ToyKind kind, double roll, std::optional<Vec> toss) override {
        toys[kind].roll = roll;
        if (toss)
            toys[kind].support = Support::air();
    }
    bool enterBox(PetId pet) override {
        if (inBox.size() >= 2)
            return false;
        inBox.push_back(pet);
        return true;
    }
    void leaveBox(PetId pet) override { std::erase(inBox, pet); }
    // The ball let go of, with its velocity.
    std::vector<std::pair<PetId, std::optional<Vec>>> droppedBalls;
    void dropBall(PetId pet, std::optional<Vec> vel) override {
        auto it = toys.find(ToyKind::ball);
        if (it == toys.end() || it->second.heldBy != pet)
            return;
        it->second.heldBy.reset();
        droppedBalls.emplace_back(pet, vel);
    }
    std::optional<GiftKind> dropGift(PetId) override {
        ++giftDrops;
        return std::exchange(carried, std::nullopt);
    }
    std::optional<Flap> flap() const override { return flapState; }
    void swingFlap(double seconds) override { swings.push_back(seconds); }
};

// The pets' sound player as a recorder: the purrs and the named sounds; voices are dropped.
class SoundRecorder final : public PetSounds {
  public:
    struct Purr {
        PetId pet;
        double seconds;
    };
    std::vector<Purr> purrs;
    std::vector<std::pair<std::string, float>> played;
    int barks = 0;
    void meow(const Speaker&, bool) override {}
    void bark(const Speaker&) override { ++barks; }
    void whine(const Speaker&) override {}
    void say(Voice, const Speaker&) override {}
    bool voicesAllowed(bool) const override { return true; }
    double sinceAnyVoice() const override { return 10; }
    void purr(const Speaker& cat, double seconds) override { purrs.push_back({cat.id, seconds}); }
    void system(std::string_view name, float volume) override {
        played.emplace_back(std::string(name), volume);
    }
};

class RecordingStores final : public PetStores {
  public:
    int affectionSaves = 0;
    void saveAffection(const Cat&) override { ++affectionSaves; }
};

// A desktop of fakes for pets: the world of WorldFixture (one screen 1440 x 900, visible up to
// 875, scale 1, no windows), the pets of FakeDesktop.h, a scripted random source and stores that
// count the saves.
struct PetFixture : WorldFixture {
    ScriptedRandom random;
    RecordingStores stores;
    TestItems items;
    FakePets pets{*this, random, stores, items};
    FakeOverlayHost& overlays = pets.overlays;
    FakeRoster& roster = pets.roster;
    FakeMonitors& monitors = pets.monitors;
    PetContext& context = pets.context;

    PetFixture() { settings.set(&SettingsValues::hunger, false); }

    static CatProfile profile(std::string name, bool dog = false) {
        CatProfile p;
        p.id = name + "-id";
        p.name = name;
        if (dog)
            p.species = "dog";
        return p;
    }

    // A pet facing right, energy 0.7, craving fish; not spawned.
    Cat& add(std::string name = "Mia", bool dog = false) {
        random.script({0.2, (0.7 - 0.45) / 0.45, 0.0});
        return pets.add(profile(name, dog), tinySprites());
    }

    // A pet standing on `support` at `at`, with nothing to do for a long while.
    Cat& standing(Support support, Point at, std::string name = "Mia") {
        Cat& c = add(name);
        c.support = support;
        c.pos = at;
        c.anim = AnimKind::idle;
        c.current = step::Pose{AnimKind::idle, 1000};
        if (support.hasWindow())
            if (auto w = world->window(support.windowID))
                c.supportFrame = w->frame;
        return c;
    }

    // Frames of `dt` for `seconds`, each pet in roster order, with the world refreshed first.
    void run(double seconds, double dt = 1.0 / 30) {
        for (double t = 0; t < seconds - 1e-9; t += dt)
            pets.frame(dt);
    }
};

} // namespace px::test
