#pragma once
#include "app/items/FeedingController.h"
#include "app/items/FoodManager.h"
#include "app/items/HouseholdItems.h"
#include "app/items/PropManager.h"
#include "app/senses/PetSounds.h"
#include "kit/core/Environment.h"
#include "platform/fake/FakeCaptureScreens.h"
#include "tests/app/PetFixture.h"

#include <string>
#include <utility>
#include <vector>

namespace px::test {

// The world of WorldFixture (one screen 1440 x 900, scale 1) with the real prop manager, food
// manager and treat mode behind the pets, on fakes. The random source is lenient (0.5 for every
// draw not scripted) unless a test makes it strict.
struct HouseholdFixture : WorldFixture {
    ScriptedRandom random;
    RecordingStores stores;
    FakeEnvironment env;
    SoundRecorder sounds;
    FakeOverlayHost itemOverlays;
    FakeCaptureScreens capture;
    std::unique_ptr<PropManager> props;
    FoodManager food{itemOverlays, *world, settings, random};
    std::unique_ptr<FeedingController> feeding;
    std::unique_ptr<HouseholdItems> items;
    std::unique_ptr<FakePets> pets;

    HouseholdFixture() {
        random.lenient = true;
        settings.set(&SettingsValues::hunger, false);
        makeProps();
        feeding =
            std::make_unique<FeedingController>(food, capture, queue, itemOverlays, *world, nullptr, &sounds);
        items = std::make_unique<HouseholdItems>(*props, food, feeding.get());
        pets = std::make_unique<FakePets>(*this, random, stores, *items);
        pets->context.sounds = &sounds;
        props->attach(&pets->roster, &stores);
        food.attach(&pets->roster);
    }

    // A fresh prop manager, reading the defaults and the environment again.
    void makeProps() {
        PropManager::Collaborators c{itemOverlays, *world, settings, defaults, random, env};
        c.sounds = &sounds;
        props = std::make_unique<PropManager>(std::move(c));
        if (items) {
            items = std::make_unique<HouseholdItems>(*props, food, feeding.get());
            props->attach(&pets->roster, &stores);
        }
    }

    static CatProfile profile(std::string name, bool dog = false) { return PetFixture::profile(name, dog); }

    // A pet standing idle on the floor at x.
    Cat& pet(double x, std::string name = "Mia", bool dog = false) {
        Cat& c = pets->add(profile(name, dog), tinySprites());
        c.support = Support::floor();
        c.pos = {x, 0};
        c.anim = AnimKind::idle;
        c.current = step::Pose{AnimKind::idle, 1000};
        return c;
    }

    // Frames of `dt` for `seconds`: the items, then every pet.
    void run(double seconds, double dt = 1.0 / 30) {
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            clock.advance(dt);
            world->refresh();
            items->itemsTick(dt, false);
            for (auto& c : pets->roster.cats)
                if (!c->isOutside)
                    c->tick(dt, clock.now());
        }
    }

    // A prop of `kind` resting on the floor at x.
    Prop& propAt(PropKind kind, double x) {
        props->sync();
        Prop* p = props->prop(kind);
        EXPECT_TRUE(p) << propKind::toString(kind);
        p->body.pos = {x, 0};
        p->body.support = Support::floor();
        p->body.vel = {0, 0};
        return *p;
    }
};

} // namespace px::test
