/*
 * Checks how the onboarding window's texts, buttons, progress and stage pets are worked out from
 * an OnboardingModel. The tests bring a model to a step, with setStep() or through the actions a
 * user would take, and read the functions again after a change, since the results follow the
 * model's current state. Sign-in runs through the work queue, so settle() has to come before its
 * outcome can be read.
 */
#include "app/onboarding/OnboardingFrame.h"
#include "OnboardingFixture.h"

namespace px::test {
namespace {

using Step = OnboardingModel::Step;
using namespace OnboardingFrame;

struct OnboardingFrameTest : OnboardingFixture {};

// Pages are counted, not steps: three tour pages, two for sign-in (address and code), household,
// pets and done make 8, and the autostart question makes 9. The three parts group them as 3, 2 and
// the rest, so pets is page 7 and fills 2 of 3 in the last part.
TEST_F(OnboardingFrameTest, ProgressCountsEveryPageOfTheRun) {
    auto full = makeModel(Step::welcome, true);
    auto p = progress(*full);
    EXPECT_EQ(p.label, "Schritt 1 von 9");
    EXPECT_DOUBLE_EQ(p.parts[0], 1.0 / 3);
    auto shorter = makeModel(Step::welcome, false);
    EXPECT_EQ(progress(*shorter).label, "Schritt 1 von 8");
    shorter->setStep(Step::signIn);
    EXPECT_EQ(progress(*shorter).label, "Schritt 4 von 8");
    EXPECT_EQ(progress(*shorter).parts, (std::array<double, 3>{1, 0.5, 0}));
    shorter->setStep(Step::pets);
    EXPECT_EQ(progress(*shorter).label, "Schritt 7 von 8");
    EXPECT_EQ(progress(*shorter).parts, (std::array<double, 3>{1, 1, 2.0 / 3}));

    signIn();
    relaunch();
    // An account completed elsewhere has no household, pets or done page: 3 tour pages, 2 sign-in
    // pages and autostart make 6.
    api.state = {std::nullopt, true};
    auto second = makeModel(Step::signIn, true);
    second->signedIn();
    settle();
    EXPECT_EQ(second->step(), Step::autostart);
    EXPECT_EQ(progress(*second).label, "Schritt 6 von 6");
    EXPECT_EQ(progress(*second).parts[2], 1.0);
}

TEST_F(OnboardingFrameTest, PrimaryButtonPerPage) {
    auto m = makeModel(Step::welcome, true);
    EXPECT_EQ(primary(*m)->title, "Los geht’s");
    m->next();
    EXPECT_EQ(primary(*m)->title, "Weiter");
    EXPECT_EQ(secondary(*m), Secondary::haveAccount);
    m->skipTour();
    EXPECT_EQ(primary(*m)->title, "Code schicken");
    m->login().setEmail("katze@example.org");
    perform(*m, primary(*m)->action);
    EXPECT_EQ(primary(*m)->title, "Schickt Code …");
    EXPECT_TRUE(primary(*m)->busy);
    settle();
    EXPECT_EQ(page(*m), Page::code);
    EXPECT_EQ(primary(*m)->title, "Anmelden");
    EXPECT_FALSE(primary(*m)->enabled);
    // Five digits and a letter are not enough. Dashes do not count against the code, so six digits
    // with dashes enable the button.
    m->login().setCode("12-34-5x");
    EXPECT_FALSE(primary(*m)->enabled);
    m->login().setCode("12-34-56");
    EXPECT_TRUE(primary(*m)->enabled);
    EXPECT_DOUBLE_EQ(slide(*m), 24); // the code page always comes in from the right
    m->login().setCode(*m->login().devCode());
    perform(*m, primary(*m)->action);
    EXPECT_EQ(primary(*m)->title, "Meldet an …");
    settle();
    ASSERT_TRUE(session->isSignedIn());
    EXPECT_EQ(page(*m), Page::signedIn);
    EXPECT_FALSE(primary(*m)); // the placeholder keeps the layout still
    m->setStep(Step::autostart);
    EXPECT_EQ(primary(*m)->title, "Ja, automatisch starten");
    EXPECT_EQ(secondary(*m), Secondary::autostartNo);
    m->setStep(Step::done);
    EXPECT_FALSE(primary(*m));
    EXPECT_FALSE(showsMenu(*m));
}

TEST_F(OnboardingFrameTest, MovingInTitleNamesOnlyTheNewPets) {
    cats = {CatProfile::defaults()[0]};
    auto m = makeModel(Step::pets);
    EXPECT_EQ(movingInTitle(*m), "Weiter");
    m->setSamples({sampleCat("mimi", "Mimi"), sampleCat("tiger", "Tiger"), sampleDog("balu", "Balu")});
    // offer() preselects the samples it is given, which is why three pets move in before the first
    // toggle.
    SampleChoice choice;
    choice.offer(m->samples());
    m->setChoice(choice);
    EXPECT_EQ(movingInTitle(*m), "3 Tiere ziehen ein");
    m->toggleSample("tiger");
    EXPECT_EQ(movingInTitle(*m), "Mimi und Balu ziehen ein");
    m->toggleSample("balu");
    EXPECT_EQ(movingInTitle(*m), "Mimi zieht ein");
    // With no local pet left, deselecting the last sample leaves nobody to move in, so the button
    // is disabled instead of saying "Weiter".
    cats.clear();
    m->toggleSample("mimi");
    EXPECT_EQ(movingInTitle(*m), "Wähl mindestens ein Tier aus.");
    EXPECT_FALSE(primary(*m)->enabled);
}

TEST_F(OnboardingFrameTest, StagePetsSceneAndLabelFollowTheStep) {
    auto m = makeModel(Step::welcome);
    EXPECT_EQ(stagePets(*m).size(), 4u);
    EXPECT_EQ(stagePets(*m)[3].id, "balu");
    EXPECT_EQ(stageLabel(*m), "Nelo, Trixa und Wumbi sitzen nebeneinander, Balu kommt dazu.");
    m->next();
    EXPECT_EQ(scene(*m).kind, StageScene::Kind::character);
    m->setStep(Step::household);
    EXPECT_EQ(stagePets(*m).size(), 3u); // cats only: the three default cats
    m->toggleKind(Species::hund);
    auto both = stagePets(*m);
    ASSERT_EQ(both.size(), 4u);
    EXPECT_EQ(both[3].id, "frieda");
    m->toggleKind(Species::katze);
    EXPECT_EQ(stagePets(*m)[0].id, "balu");
    m->toggleKind(Species::hund);
    EXPECT_TRUE(stagePets(*m).empty());
    // Both kinds are switched off here, so the local cats alone fill the stage. They are copies of
    // one profile and need ids of their own.
    for (int i = 0; i < 6; ++i) {
        auto p = CatProfile::defaults()[0];
        p.id = "k" + std::to_string(i);
        cats.push_back(p);
    }
    EXPECT_EQ(stagePets(*m).size(), 4u); // cut to four
    m->setStep(Step::pets);
    EXPECT_EQ(stagePets(*m).size(), 6u);
    EXPECT_EQ(stageLabel(*m), "Deine Tiere laufen durchs Bild, rechts ist die Katzenklappe.");
    m->setStep(Step::done);
    EXPECT_EQ(scene(*m).kind, StageScene::Kind::leaving);
    // The 1 matches the tour page reached by next() above; setStep() does not reset it.
    EXPECT_EQ(pageID(*m), "done-1-email-false");
}

} // namespace
} // namespace px::test
