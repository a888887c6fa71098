#include "tests/app/ToysFixture.h"

#include "app/menu/DesktopHousehold.h"
#include "app/menu/PanelActions.h"

#include <gtest/gtest.h>

namespace px::test {
namespace {

struct Manager : ToysFixture {
    // A manager of its own over the same defaults, as at the next launch.
    std::unique_ptr<ToyManager> relaunch() {
        auto m = std::make_unique<ToyManager>(collaborators());
        m->attach(&pets->roster);
        m->start();
        return m;
    }
};

TEST_F(Manager, LaunchRestoresOnlyWellFormedPlacesOnAScreenAndNeverTheCup) {
    struct Case {
        const char* saved;
        std::vector<ToyKind> want;
    } cases[] = {
        {R"({"box": [500, 23], "cup": [10, 10]})", {ToyKind::box}},
        {R"({"box": [500], "yarn": [500, 23, 1]})", {}},
        {R"({"box": [5000, 23], "yarn": ["500", 23]})", {}},
        {R"({"yarn": [300, 0], "ball": [900, 0]})", {ToyKind::yarn}}, // no dog: no ball
        {R"(["box"])", {}},
    };
    for (const auto& c : cases) {
        defaults.set(ToyManager::positionsKey, nlohmann::json::parse(c.saved));
        auto m = relaunch();
        std::vector<ToyKind> out;
        for (auto& [kind, t] : m->toys())
            out.push_back(kind);
        EXPECT_EQ(out, c.want) << c.saved;
    }
    defaults.set(ToyManager::positionsKey, nlohmann::json::parse(R"({"box": [500, 23]})"));
    EXPECT_EQ(relaunch()->toy(ToyKind::box)->body.pos, (Point{500, 27}));
}

TEST_F(Manager, TheBallFollowsTheHousehold) {
    defaults.set(ToyManager::positionsKey, nlohmann::json::parse(R"({"ball": [900, 0]})"));
    toys->start();
    EXPECT_FALSE(toys->toy(ToyKind::ball));
    // A dog joins: the ball appears where it was saved, and is saved again soon.
    dogs.push_back(profile("Rex", true));
    toys->syncBall();
    ASSERT_TRUE(toys->toy(ToyKind::ball));
    EXPECT_EQ(toys->toy(ToyKind::ball)->body.pos, (Point{900, 4}));
    EXPECT_EQ(toys->saveIn(), 1.5);

    // Without a saved place it comes down at 62 % of the screen.
    defaults.remove(ToyManager::positionsKey);
    Cat& rex = pet(300, "Rex", true);
    rex.fetchPhase = Cat::FetchPhase::carry;
    items->holdBall(rex.id);
    // The last dog goes: the dog loses the ball first, then the ball goes.
    dogs.clear();
    toys->syncBall();
    EXPECT_FALSE(toys->toy(ToyKind::ball));
    EXPECT_FALSE(rex.fetchPhase);
    dogs.push_back(profile("Rex", true));
    toys->syncBall();
    EXPECT_EQ(toys->toy(ToyKind::ball)->body.pos, (Point{0.62 * 1440, 120}));
}

TEST_F(Manager, SavesAreDebouncedExceptForTheToggles) {
    Toy& yarn = lay(ToyKind::yarn, {300, 0});
    toys->dropped(yarn);
    EXPECT_EQ(toys->saveIn(), 1.5);
    toyFrames(1.4, 0.1);
    toyFrames(0.2, 0.1);
    EXPECT_FALSE(toys->saveIn());
    EXPECT_EQ(*defaults.value(ToyManager::positionsKey), nlohmann::json::parse(R"({"yarn": [300, 0]})"));
    // The cup is never saved; the box toggle writes at once.
    show({win(9, {400, 300, 400, 200})});
    ASSERT_TRUE(toys->placeCup());
    toys->toggleBox();
    auto saved = *defaults.value(ToyManager::positionsKey);
    EXPECT_TRUE(saved.contains("box"));
    EXPECT_FALSE(saved.contains("cup"));
    toys->toggleBox();
    EXPECT_FALSE(defaults.value(ToyManager::positionsKey)->contains("box"));
}

TEST_F(Manager, TheSurpriseCupComesOnAWideWindowTopAfterItsDelay) {
    struct Case {
        const char* env; // PX_CUP
        double width;    // of the only window
        bool quietCall;  // a call runs with quiet-in-calls on
        bool placedAfterFive;
    } cases[] = {
        {"5", 400, false, true},
        {"5", 166, false, false}, // its walkable top is 154 wide
        {"5", 400, true, false},
        {"soon", 400, false, false},
    };
    for (const auto& c : cases) {
        env.values["PX_CUP"] = c.env;
        random.values.clear();
        random.script({0.0}); // the random delay, when drawn, is 2700 s
        toys = std::make_unique<ToyManager>(collaborators());
        toys->attach(&pets->roster);
        pets->monitors.call = c.quietCall;
        show({win(9, {400, 300, c.width, 200})});
        toyFrames(5.05, 0.05);
        EXPECT_EQ(toys->toy(ToyKind::cup) != nullptr, c.placedAfterFive) << c.env << " " << c.width;
        if (c.placedAfterFive) {
            const Toy& cup = *toys->toy(ToyKind::cup);
            // 70 to 150 points in from an end at scale 3, a third of that at scale 1.
            EXPECT_GE(cup.body.pos.x, 406 + 70.0 / 3 - 1e-9);
            EXPECT_LE(cup.body.pos.x, 794 - 70.0 / 3 + 1e-9);
            EXPECT_EQ(pets->roster.notes.back(), "cup placed on 9");
        }
        if (std::string(c.env) == "soon") {
            EXPECT_NEAR(toys->nextCup(), 2700 - 5.05, 1e-6);
        } else if (c.quietCall) {
            EXPECT_EQ(toys->nextCup(), 5);
        }
    }
    pets->monitors.call = false;
    env.values.erase("PX_CUP");
}

TEST_F(Manager, AThrownBallStartsLowAndFliesAwayFromTheNearestDogUnlessTheWallIsClose) {
    struct Case {
        Point from;
        double dogX;
        Point start;
        double direction;
    } cases[] = {
        {{700, 100}, 600, {700, 100}, 1},
        {{700, 100}, 800, {700, 100}, -1},
        {{1300, 100}, 900, {1300, 100}, -1}, // right of the dog, but 140 < 20 % of 1440 left
        {{100, 800}, 50, {100, 0.3 * 875}, 1},
        {{5, 5}, 900, {30, 60}, 1}, // left of the dog, but no room on the left
    };
    Cat& rex = pet(600, "Rex", true);
    for (const auto& c : cases) {
        rex.pos.x = c.dogX;
        lay(ToyKind::ball, {300, 0});
        toys->throwBall(c.from);
        const Toy& ball = *toys->toy(ToyKind::ball);
        EXPECT_EQ(ball.body.pos, c.start) << c.from.x;
        EXPECT_EQ(ball.body.vel.dx > 0 ? 1 : -1, c.direction) << c.from.x;
        EXPECT_GE(std::fabs(ball.body.vel.dx), 450);
        EXPECT_EQ(toys->lastThrow, c.start);
    }
    EXPECT_EQ(sounds.played.back(), (std::pair<std::string, float>{"Pop", 0.3f}));
}

TEST_F(Manager, TakingTheBoxAwayTakesBothCatsOut) {
    Toy& box = lay(ToyKind::box, {700, 0});
    Cat& a = pet(690, "A");
    Cat& b = pet(710, "B");
    Cat& c = pet(720, "C");
    for (Cat* cat : {&a, &b}) {
        cat->inBox = true;
        ASSERT_TRUE(toys->enterBox(cat->id));
    }
    EXPECT_FALSE(toys->enterBox(c.id));
    EXPECT_EQ(box.occupants.size(), 2u);
    toys->removeFromMenu("box");
    EXPECT_FALSE(toys->toy(ToyKind::box));
    EXPECT_FALSE(a.inBox);
    EXPECT_FALSE(b.inBox);
    // Unknown kinds and kinds not out are ignored.
    toys->removeFromMenu("laser");
    toys->removeFromMenu("cup");
}

TEST_F(Manager, TheBoxNeverKeepsAPetThatIsNotInIt) {
    Toy& box = lay(ToyKind::box, {700, 0});
    Cat& a = pet(690, "A");
    Cat& b = pet(710, "B");
    for (Cat* cat : {&a, &b}) {
        cat->inBox = true;
        ASSERT_TRUE(toys->enterBox(cat->id));
    }
    b.isOutside = true;
    toyFrames(1.0 / 30);
    EXPECT_EQ(box.occupants, std::vector<PetId>{a.id});
    pets->roster.cats.clear();
    toyFrames(1.0 / 30);
    EXPECT_TRUE(box.occupants.empty());
}

TEST_F(Manager, AThrownYarnDrawsTheCatsButNotDuringAQuietCall) {
    Cat& eager = pet(300, "Eager");
    eager.energy = 1; // chance 0.85
    Cat& lazy = pet(900, "Lazy");
    lazy.energy = 0; // chance 0.35
    random.lenient = false;
    // side, speeds; eager notices (0.8 < 0.85) and draws its look, crouch and chase; lazy does not.
    random.script({0.1, 0.5, 0.5, 0.8, 0.5, 0.5, 0.5, 0.4});
    toys->throwYarn();
    EXPECT_TRUE(step::is<step::ChaseYarn>(eager.plan.back()));
    EXPECT_EQ(eager.chasedToy, ToyKind::yarn);
    EXPECT_TRUE(step::isPose(lazy.current, {AnimKind::idle}));
    EXPECT_EQ(toys->toy(ToyKind::yarn)->body.vel.dx, -700); // thrown in from the right
    EXPECT_TRUE(random.values.empty());

    pets->monitors.call = true;
    eager.plan.clear();
    random.script({0.1, 0.5, 0.5});
    toys->throwYarn();
    EXPECT_TRUE(eager.plan.empty());
    random.lenient = true;
}

TEST_F(Manager, ThePanelsToyTilesReachTheToys) {
    using Kind = MenuAction::Kind;
    DesktopHousehold home{{.toys = toys.get()}};
    PanelActions actions{
        {.settings = settings, .household = home, .pets = [this] { return pets->roster.pets(); }},
        {.closeThen = [](std::function<void()> f) { f(); }}};
    show({win(9, {400, 300, 400, 200})});
    actions.perform(MenuAction::of(Kind::box));
    actions.perform(MenuAction::of(Kind::yarn));
    actions.perform(MenuAction::of(Kind::cup));
    for (ToyKind kind : {ToyKind::box, ToyKind::yarn, ToyKind::cup})
        EXPECT_TRUE(home.hasToy(kind)) << toyKind::toString(kind);
    // The tiles of box and cup take them away again.
    actions.perform(MenuAction::of(Kind::box));
    actions.perform(MenuAction::of(Kind::cup));
    EXPECT_FALSE(home.hasToy(ToyKind::box));
    EXPECT_FALSE(home.hasToy(ToyKind::cup));
    // The ball flies from the mouse, and only for a household with a dog.
    itemOverlays.mouse = {700, 200};
    actions.perform(MenuAction::of(Kind::throwBall));
    EXPECT_FALSE(home.hasToy(ToyKind::ball));
    dogs.push_back(profile("Rex", true));
    actions.perform(MenuAction::of(Kind::throwBall));
    ASSERT_TRUE(home.hasToy(ToyKind::ball));
    EXPECT_EQ(toys->lastThrow, (Point{700, 200}));
    EXPECT_EQ(toys->toy(ToyKind::ball)->body.support, Support::air());
}

} // namespace
} // namespace px::test
