#include "PetFixture.h"

#include "app/roster/CatManager.h"

namespace px::test {
namespace {

// The roster of one cat resting on the floor, with a window of the frontmost application. Every
// draw nobody scripted answers one half: the wait before a visit is 72.5 s, and the visit's own
// chance (0.3) fails unless a test scripts a lower draw for it.
struct WindowVisits : WorldFixture {
    FakeOverlayHost overlays;
    ScriptedRandom random;
    FakeMonitors monitors;
    std::unique_ptr<CatManager> roster;

    WindowVisits() {
        random.lenient = true;
        settings.set(&SettingsValues::cats, std::vector<CatProfile>{PetFixture::profile("Mia")});
        CatManager::Collaborators c{*world, settings, queue, clock, random, overlays};
        c.spritesFor = [](const CatProfile&) { return tinySprites(); };
        c.monitors = &monitors;
        roster = std::make_unique<CatManager>(std::move(c));
        roster->sync();
        run(4);
        rest();
    }
    Cat& mia() { return *roster->cats()[0]; }
    void rest() {
        mia().plan.clear();
        mia().current = step::Pose{AnimKind::idle, 1000};
        mia().anim = AnimKind::idle;
    }
    void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.1)
            frame(0.1);
    }
    void frame(double dt) {
        clock.advance(dt);
        roster->tick();
    }
    // The user switches to window id; the roster sees it on the next frame, at `changedAt`.
    void activate(std::uint32_t id) {
        windowList.frontmost = otherPID;
        windowList.windows = {win(id, {600, 0, 400, 300})};
        world->refresh();
        frame(0.1);
        changedAt = clock.now();
    }
    // Frames up to `seconds` after the switch.
    void runTo(double seconds) { run(changedAt + seconds - clock.now()); }
    // One frame that reaches 72.6 s after the switch, the visit's own draw scripted.
    void visitFrame(double chance, double after = 72.6) {
        random.script({chance});
        frame(changedAt + after - clock.now());
    }
    bool visiting() {
        return step::isPose(mia().current, {AnimKind::lookAround}) &&
               std::any_of(mia().plan.begin(), mia().plan.end(),
                           [](const Step& s) { return step::is<step::SeekWindow>(s); });
    }

    double changedAt = 0;
};

TEST_F(WindowVisits, APetGoesToSitOnTheActiveWindowOnceAfterTheUserSwitchedToIt) {
    ASSERT_EQ(mia().support, Support::floor());
    activate(1);
    ASSERT_EQ(world->activeWindowID, 1u);
    runTo(72.4);
    EXPECT_FALSE(visiting());
    visitFrame(0.29);
    EXPECT_TRUE(visiting()) << step::toString(mia().plan);
    EXPECT_TRUE(random.values.empty());

    // Staying on the window gives no second chance.
    rest();
    runTo(145);
    visitFrame(0.29, 145.2);
    EXPECT_FALSE(visiting());
    EXPECT_EQ(random.values.size(), 1u) << "no draw for a visit";
}

TEST_F(WindowVisits, SwitchingWindowsRestartsTheWait) {
    activate(1);
    runTo(60);
    activate(2);
    runTo(13); // past the first window's time
    runTo(72.4);
    EXPECT_FALSE(visiting());
    visitFrame(0.29);
    EXPECT_TRUE(visiting());
}

TEST_F(WindowVisits, NobodyGoesWhenTheyShouldNot) {
    struct Case {
        const char* what;
        double chance;
        std::function<void(WindowVisits&)> make;
    };
    const Case cases[] = {
        {"the chance failed", 0.3, [](WindowVisits&) {}},
        {"climbing off", 0.29,
         [](WindowVisits& f) { f.settings.set(&SettingsValues::allowClimbing, false); }},
        {"paused", 0.29, [](WindowVisits& f) { f.settings.set(&SettingsValues::paused, true); }},
        {"in a call", 0.29, [](WindowVisits& f) { f.monitors.call = true; }},
        {"asleep", 0.29, [](WindowVisits& f) { f.mia().anim = AnimKind::sleep; }},
        {"tired", 0.29, [](WindowVisits& f) { f.mia().energy = 0.25; }},
        {"in a brawl", 0.29, [](WindowVisits& f) { f.mia().inBrawl = true; }},
        {"carrying a gift", 0.29, [](WindowVisits& f) { f.mia().carrying = true; }},
        {"in the box", 0.29, [](WindowVisits& f) { f.mia().inBox = true; }},
        {"eating", 0.29, [](WindowVisits& f) { f.mia().current = step::Eat{1}; }},
    };
    std::uint32_t id = 10;
    for (const Case& c : cases) {
        activate(id++);
        runTo(72.4);
        c.make(*this);
        visitFrame(c.chance);
        EXPECT_FALSE(visiting()) << c.what;
        random.values.clear();
        settings.set(&SettingsValues::allowClimbing, true);
        settings.set(&SettingsValues::paused, false);
        monitors.call = false;
        mia().inBrawl = mia().carrying = mia().inBox = false;
        mia().energy = 0.7;
        rest();
    }
}

} // namespace
} // namespace px::test
