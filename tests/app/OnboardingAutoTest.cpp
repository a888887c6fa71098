/*
 * Runs the unattended walk-through of the onboarding window, steered by a fake environment, from
 * the tour to the sign-out. start() builds the gate, ties it to the session and lets the window
 * open, which hands the model to the walk-through. The tests then turn the virtual queue until
 * enough lines are written and compare lines, pictures and the calls recorded by the fixture.
 * Environment values have to be set before start().
 */
#include "app/automation/OnboardingAuto.h"
#include "OnboardingFixture.h"
#include "kit/core/Environment.h"
#include "kit/sprites/Dogs.h"

namespace px::test {
namespace {

// Stands in for the real window: it counts openings and remembers whether one is open, which
// decides if a picture is recorded.
struct AutoWindowHost final : OnboardingWindowHost {
    int opens = 0;
    bool open_ = false;
    void open(OnboardingModel&) override {
        ++opens;
        open_ = true;
    }
    void front() override {}
    void close(bool) override { open_ = false; }
};

struct OnboardingAutoTest : OnboardingFixture {
    AutoWindowHost window;
    // Declared after the window and outside the base fixture, so the gate is destroyed before the
    // window and the session it was given.
    std::unique_ptr<OnboardingGate> gate;
    FakeEnvironment env{{"PX_TEST_ONBOARDING_AUTO", ""}, {"PX_TEST_ONBOARDING_AUTO_SHOTS", "/shots"}};
    std::vector<std::string> pictures;
    // Queue time of the latest picture, the starting point for measuring how long a wait lasted.
    double lastPictureAt = 0;
    // The walk-through's lines with the time they were written.
    std::vector<std::pair<double, std::string>> lines;

    void start() {
        OnboardingGate::Context c{queue, defaults, *session, api, window, [this](OnboardingModel::Step s) {
                                      return std::make_unique<OnboardingModel>(context(), s, true);
                                  }};
        c.note = [this](std::string_view line) { notes.emplace_back(line); };
        // Being set is what is asked here, not the value: the first test sets it to 0 and still
        // expects the sign-out.
        c.testSignOut = env.isSet("PX_TEST_SIGNOUT");
        // The gate is dereferenced only when this runs, so the lambda can be stored in the context
        // before the gate exists.
        c.autoRun = [this](OnboardingModel& model) {
            OnboardingAuto::run({.queue = queue,
                                 .gate = *gate,
                                 .session = *session,
                                 .picture =
                                     [this](const std::filesystem::path& folder, const std::string& name) {
                                         // A picture asked for while the window is closed leaves
                                         // no entry, so the expected list also proves the window
                                         // was open each time.
                                         if (!window.open_)
                                             return;
                                         pictures.push_back((folder / name).string());
                                         lastPictureAt = queue.now();
                                     },
                                 .note = [this](std::string_view line) { lines.emplace_back(queue.now(), line); }},
                                env, model);
        };
        gate = std::make_unique<OnboardingGate>(c);
        // Both hooks are in place before the gate starts, so no sign-in or sign-out can pass it
        // by.
        session->onSignIn = [this] { gate->signedIn(); };
        session->onSignOut = [this] { gate->signedOut(); };
        gate->start();
        queue.advance(OnboardingGate::showDelay);
        // A failed assertion returns from start() only; the calling test goes on.
        ASSERT_EQ(window.opens, 1);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& [t, line] : lines)
            out.push_back(line);
        return out;
    }
    std::vector<std::string> tourPictures() const {
        std::vector<std::string> out;
        // Page numbers start at 1, so the first name is /shots/auto-1-tour-1.png.
        for (std::size_t n = 1; n <= OnboardingModel::tourPages().size(); ++n)
            out.push_back("/shots/auto-1-tour-" + std::to_string(n) + ".png");
        return out;
    }
};

TEST_F(OnboardingAutoTest, WalksFromTheTourToThePetsOnTheDesktopAndSignsOutOnce) {
    pets.offered = {sampleCat("mimi", "Mimi"), sampleCat("tiger", "Tiger"), sampleDog("bello", "Bello")};
    // The pet list holds an empty entry and an unknown key, and the dog's breed does not exist, so
    // the walk-through has to cope with all three.
    env.values.insert({{"PX_TEST_EMAIL", "neu@example.org"},
                       {"PX_TEST_PETS", "mimi,,nope"},
                       {"PX_TEST_OWN_CAT", "Minka"},
                       {"PX_TEST_OWN_DOG", "Rex:no-such-breed"},
                       {"PX_TEST_SIGNOUT", "0"}});
    start();
    // Turns at most 60 virtual seconds and stops as soon as the fourth line is there.
    for (int i = 0; i < 600 && !(lines.size() >= 4); ++i)
        queue.advance(0.1);

    auto expected = tourPictures();
    for (const char* page : {"2-anmelden", "2-anmelden-code", "3-haushalt", "4-tiere", "5-autostart", "6-fertig"})
        expected.push_back(std::string("/shots/auto-") + page + ".png");
    EXPECT_EQ(pictures, expected);
    const auto said = texts();
    ASSERT_EQ(said.size(), 4u) << ::testing::PrintToString(said);
    // Without the code page's field nothing picks the digits out: the walk-through sends them.
    EXPECT_TRUE(said[0].starts_with("onboarding auto: code pasted with spaces, NOT signed in by itself (field "
                                    "Dein Code: "))
        << said[0];
    EXPECT_EQ(said[1], "onboarding auto: samples mimi,tiger,bello, already there ");
    EXPECT_EQ(said[2], "onboarding auto: done");
    EXPECT_EQ(said[3], "onboarding auto: signing out");
    // Of "mimi,,nope" only the key that was offered is adopted.
    EXPECT_EQ(pets.adopted, std::vector<std::string>{"mimi"});
    ASSERT_EQ(pets.dogsAdded.size(), 1u);
    // An unknown breed falls back to the first one in the list.
    EXPECT_EQ(pets.dogsAdded[0], std::make_pair(std::string("Rex"), Dogs::breeds().front().key));
    EXPECT_TRUE(std::any_of(cats.begin(), cats.end(), [](const CatProfile& p) { return p.name == "Minka"; }));
    EXPECT_EQ(loginItem, std::vector<bool>{false});
    EXPECT_TRUE(defaults.boolean(OnboardingGate::onboardedKey) == false); // signed out again
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(window.opens, 1); // "PX_TEST_SIGNOUT": the sign-out opens no window

    // A later window of the same run is left to the user.
    gate->show();
    EXPECT_EQ(window.opens, 2);
    // The tour alone is pictured within 20 seconds in the next test, so a second walk would have
    // left pictures by now.
    queue.advance(40);
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(pictures.size(), expected.size());
}

TEST_F(OnboardingAutoTest, StopsWhereItCannotGoOn) {
    // No address to sign in with: the tour is pictured, then the window is left to a person.
    start();
    queue.advance(20);
    EXPECT_EQ(texts(), std::vector<std::string>{"onboarding auto: not signed in and no PX_TEST_EMAIL"});
    EXPECT_EQ(pictures, tourPictures());
}

TEST_F(OnboardingAutoTest, AnEmptyHouseholdRunsOutTheWaitForTheSamples) {
    env.values.insert({{"PX_TEST_EMAIL", "leer@example.org"}, {"PX_TEST_HOUSEHOLD", "none"}});
    start();
    // The limit of 80 virtual seconds leaves room for the sign-in and the full 30 second wait.
    for (int i = 0; i < 800 && lines.size() < 2; ++i)
        queue.advance(0.1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].second, "onboarding auto: timeout waiting for samples (step household, message -)");
    // The household page is the last picture, so lastPictureAt marks the start of the wait
    // measured below. The tolerance there is smaller than one 0.2 second sleep, so a single sleep
    // more or less fails the test.
    EXPECT_EQ(pictures.back(), "/shots/auto-3-haushalt.png");
    ASSERT_TRUE(gate->model());
    EXPECT_TRUE(gate->model()->kinds().isEmpty());
    EXPECT_EQ(gate->model()->step(), OnboardingModel::Step::household);
    // 150 sleeps of 0.2 s after the household page was pictured.
    EXPECT_NEAR(lines[1].first - lastPictureAt, 30.0, 0.05);
}

TEST_F(OnboardingAutoTest, WithoutTheSwitchNothingRuns) {
    env.values.erase("PX_TEST_ONBOARDING_AUTO");
    // With an address given, only the missing switch can be what keeps the walk-through from
    // running.
    env.values["PX_TEST_EMAIL"] = "neu@example.org";
    start();
    queue.advance(30);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(pictures.empty());
    EXPECT_FALSE(gate->autoRan);
    EXPECT_EQ(gate->model()->step(), OnboardingModel::Step::welcome);
}

} // namespace
} // namespace px::test
