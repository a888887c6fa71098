#pragma once
#include "app/items/Toy.h"
#include "app/items/ToyManager.h"
#include "tests/app/HouseholdFixture.h"

#include <memory>
#include <vector>

namespace px::test {

// The household of HouseholdFixture with the real toy manager behind the pets: the pets reach the
// toys through the household's items, and the toys call on the pets through the fake roster.
struct ToysFixture : HouseholdFixture {
    std::vector<CatProfile> dogs;
    std::unique_ptr<ToyManager> toys;

    ToysFixture() {
        toys = std::make_unique<ToyManager>(collaborators());
        items = std::make_unique<HouseholdItems>(*props, food, feeding.get(), toys.get());
        pets = std::make_unique<FakePets>(*this, random, stores, *items);
        pets->context.sounds = &sounds;
        props->attach(&pets->roster, &stores);
        food.attach(&pets->roster);
        toys->attach(&pets->roster);
    }

    ToyManager::Collaborators collaborators() {
        ToyManager::Collaborators c{itemOverlays, *world, settings, defaults, random, env};
        c.sounds = &sounds;
        c.clock = &clock;
        c.dogs = [this] { return dogs; };
        c.inCall = [this] { return pets->monitors.call; };
        return c;
    }

    // A toy of `kind` lying still on `on` at `at` (a dog joins the household for the ball).
    Toy& lay(ToyKind kind, Point at, Support on = Support::floor()) {
        switch (kind) {
        case ToyKind::box:
            if (!toys->toy(kind))
                toys->toggleBox();
            break;
        case ToyKind::yarn:
            toys->throwYarn();
            break;
        case ToyKind::ball:
            if (dogs.empty())
                dogs.push_back(profile("Rex", true));
            toys->syncBall();
            break;
        case ToyKind::cup:
            EXPECT_TRUE(toys->placeCup()) << "a cup needs a window top wider than 160";
            break;
        }
        Toy* t = toys->toy(kind);
        t->body.pos = at;
        t->body.vel = {0, 0};
        t->body.support = on;
        t->body.supportFrame.reset();
        if (on.kind == Support::Kind::platform)
            if (auto w = world->window(on.windowID))
                t->body.supportFrame = w->frame;
        t->roll = 0;
        t->heldBy.reset();
        return *t;
    }

    // The toys alone for `seconds` in frames of `dt`.
    void toyFrames(double seconds, double dt = 1.0 / 30) {
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            clock.advance(dt);
            toys->tick(dt);
        }
    }

    FakeOverlayWindow& windowOf(Toy& t) { return static_cast<FakeOverlayWindow&>(t.back()); }
};

} // namespace px::test
