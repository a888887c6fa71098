/*
 * Drives OnboardingModel without a gate or a window: the order of steps, the work after sign-in,
 * the household choice, moving the pets in and the closing page. A test scripts the failures and
 * data of the fake services, calls the model's actions, lets the queued work run and then compares
 * step, message and the log of requests. On the household and pets steps next() only starts work;
 * the step changes once that work has succeeded, and a failure leaves a message and the same step
 * for a retry. The last test covers the text helpers alone.
 */
#include "OnboardingFixture.h"
#include "app/core/NameList.h"
#include "app/onboarding/OnboardingFrame.h"
#include "app/onboarding/OnboardingMacText.h"

namespace px::test {
namespace {

using Step = OnboardingModel::Step;

// Adds a shortcut to the pets step, which most of the move-in tests start from.
struct OnboardingModelTest : OnboardingFixture {
    // A signed-in model on the household step with the given samples on offer.
    std::unique_ptr<OnboardingModel> atPets(std::vector<SamplePet> offered, HouseholdSpecies kinds) {
        signIn();
        pets.offered = std::move(offered);
        auto m = makeModel(Step::household);
        // The kinds have to be set before next(), because the samples are requested for the chosen
        // kinds.
        m->setKinds(kinds);
        m->next();
        settle();
        // EXPECT instead of ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(m->step(), Step::pets);
        // Drops the household and samples requests made on the way, so that a test sees just the
        // requests of the move-in.
        log.lines.clear();
        return m;
    }
};

TEST_F(OnboardingModelTest, TourPagesForwardAndBackThenSignIn) {
    auto m = makeModel(Step::welcome);
    EXPECT_FALSE(m->canGoBack());
    m->back(); // nothing before the first page
    EXPECT_EQ(m->tour(), 0);
    // The first step forward already marks the tour as seen, not its end.
    m->next();
    EXPECT_TRUE(defaults.boolean(OnboardingModel::tourSeenKey));
    EXPECT_EQ(m->tour(), 1);
    // forward() holds the direction of the last move, which going back turns round. arrow(true)
    // pages on, arrow(false) pages back, and the result says whether the key was taken.
    EXPECT_TRUE(m->forward());
    EXPECT_TRUE(m->arrow(false));
    EXPECT_EQ(m->tour(), 0);
    EXPECT_FALSE(m->forward());
    m->next();
    m->next();
    EXPECT_EQ(m->tour(), 2);
    EXPECT_TRUE(m->arrow(true)); // the last page: taken, nothing happens
    EXPECT_EQ(m->step(), Step::welcome);
    m->next();
    EXPECT_EQ(m->step(), Step::signIn);
    EXPECT_FALSE(m->arrow(false)); // arrows only page the tour
    // Back from the e-mail field: the last tour page, sliding backwards.
    m->back();
    EXPECT_EQ(m->step(), Step::welcome);
    EXPECT_EQ(m->tour(), 2);
    EXPECT_FALSE(m->forward());
    m->skipTour();
    EXPECT_EQ(m->step(), Step::signIn);
}

TEST_F(OnboardingModelTest, StepListsForFirstAndSecondDevices) {
    auto first = makeModel(Step::welcome, false);
    EXPECT_EQ(first->steps(),
              (std::vector<Step>{Step::welcome, Step::signIn, Step::household, Step::pets, Step::done}));
    // The autostart question adds one step to the five above.
    auto asks = makeModel(Step::welcome, true);
    EXPECT_EQ(asks->steps().size(), 6u);

    // An account that completed onboarding elsewhere, with the app started signed in.
    signIn();
    // After a relaunch the status from the sign-in is gone, so the model asks the service and gets
    // the state set below.
    relaunch();
    api.state = {Household::dogs, true};
    auto second = makeModel(Step::signIn, true);
    int finished = 0;
    second->onFinish = [&] { ++finished; };
    second->signedIn();
    settle();
    EXPECT_TRUE(second->secondDevice());
    EXPECT_EQ(second->steps(), (std::vector<Step>{Step::welcome, Step::signIn, Step::autostart}));
    EXPECT_EQ(second->step(), Step::autostart);
    EXPECT_TRUE(second->kinds().hasDogs() && !second->kinds().hasCats());
    // For a second device the answer is the end: onFinish runs without a closing page. The
    // household came from the account, which is why only dogs are chosen above.
    second->answerAutostart(false);
    EXPECT_EQ(finished, 1);

    // Without the autostart question the finish comes straight after the sign-in work.
    auto straight = makeModel(Step::signIn, false);
    straight->onFinish = [&] { ++finished; };
    straight->signedIn();
    settle();
    EXPECT_EQ(finished, 2);
    // No step follows sign-in in this run, so the model finishes where it stands.
    EXPECT_EQ(straight->step(), Step::signIn);
}

TEST_F(OnboardingModelTest, SignedInWorkSyncsThenUsesTheSignInStatus) {
    auto m = makeModel(Step::signIn);
    signIn();
    m->signedIn();
    // Busy is set at once, before the queue has run anything, which is what blocks the way back
    // during the sync.
    EXPECT_TRUE(m->busy());
    EXPECT_FALSE(m->canGoBack()); // signed in: no way back
    settle();
    EXPECT_FALSE(m->busy());
    EXPECT_EQ(m->step(), Step::household);
    // The sign-in answer carried the state: the service is not asked again.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"sync", "presence", "welcome"}));
    EXPECT_TRUE(noted("onboarding: signed in, completed false, pets "));
    // With no household in the account and no pets here, the choice starts from the preset, which
    // includes cats.
    EXPECT_TRUE(m->kinds().hasCats());
}

TEST_F(OnboardingModelTest, FailedSyncShowsItsTextAndRetryGoesOn) {
    signIn();
    // One entry fails one sync; the next attempt finds the list empty and succeeds.
    syncFailures.push_back("Die Tiere konnten nicht abgeglichen werden.");
    auto m = makeModel(Step::signIn);
    m->signedIn();
    settle();
    EXPECT_EQ(m->step(), Step::signIn);
    EXPECT_EQ(m->message(), "Die Tiere konnten nicht abgeglichen werden.");
    // A failed sync ends the chain, so the steps after it must not have run.
    EXPECT_EQ(log.count("presence"), 0u);
    m->signedIn(); // the page's retry
    EXPECT_FALSE(m->message());
    settle();
    EXPECT_EQ(m->step(), Step::household);
}

TEST_F(OnboardingModelTest, BusyWrapperDropsWorkWhileBusyAndForgetsDroppedModels) {
    auto m = atPets({sampleCat("mimi", "Mimi")}, HouseholdSpecies::preset());
    m->next();
    // Dropped, not queued. Otherwise the sample would be adopted twice.
    m->next(); // a second press while the first runs
    settle();
    EXPECT_EQ(log.count("adopt mimi"), 1u);

    // Work whose model is gone by the time it answers is dropped.
    auto gone = makeModel(Step::household);
    gone->next();
    // The request is under way when its model goes. The late answer must find that out and touch
    // nothing.
    gone.reset();
    settle();
}

TEST_F(OnboardingModelTest, HouseholdStoresTheChoiceAndOffersSamplesNotOwned) {
    signIn();
    // The cat mimi already lives here, so the sample of that name must not be offered below.
    cats = {sampleCat("mimi", "Mimi").cat.value()};
    pets.offered = {sampleCat("mimi", "Mimi"), sampleCat("tiger", "Tiger"), sampleDog("balu", "Balu")};
    auto m = makeModel(Step::household);
    m->setAddingCat(true);
    m->setNewName("Flocke");
    m->addOwnCat();
    m->setMessage("alt");
    // Cats are the preset, so this toggle leaves no kind chosen. next() then does nothing at all:
    // no request and no change of step.
    m->toggleKind(Species::katze);
    EXPECT_FALSE(m->message()); // a choice clears the old message
    EXPECT_TRUE(m->kinds().isEmpty());
    EXPECT_FALSE(m->canContinue());
    m->next();
    settle();
    EXPECT_TRUE(log.lines.empty());
    m->toggleKind(Species::hund);
    m->next();
    settle();
    // The household is stored before the samples are requested, and both use the new choice.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"household hunde", "samples hunde"}));
    EXPECT_EQ(m->step(), Step::pets);
    ASSERT_EQ(m->samples().size(), 1u);
    EXPECT_TRUE(m->choice().chosen.contains("balu"));
    EXPECT_TRUE(m->ownCats().empty()); // dogs only: the own cat goes

    // Both: the owned sample is not offered again, nothing typed in is cleared.
    m->back();
    EXPECT_EQ(m->step(), Step::household);
    m->toggleKind(Species::katze);
    m->setNewDogName("Rex");
    m->addOwnDog();
    m->next();
    settle();
    std::vector<std::string> keys;
    for (auto& s : m->samples())
        keys.push_back(s.key);
    // With both kinds chosen tiger and balu are offered; mimi is left out because she is in the
    // local list.
    EXPECT_EQ(keys, (std::vector<std::string>{"tiger", "balu"}));
    EXPECT_EQ(m->ownDogs().size(), 1u);
    EXPECT_EQ(m->samples("hund").size(), 1u);
}

TEST_F(OnboardingModelTest, ASecondOnboardingTakesInThePetsThatAreHere) {
    // After the service lost its data the pets came back to this computer under ids of their own:
    // an adopted sample, an own cat and a dog.
    CatProfile kasimir = sampleCat("kasimir", "Kasimir").cat.value();
    // The id no longer matches the sample's, so an owned pet can only be recognised by its name.
    // The dog's sample is spelled " bello " to show that spaces and capitals make no difference.
    kasimir.id = "pet-1f2e3d4c5b6a";
    CatProfile mimosa = CatProfile::defaults()[1];
    mimosa.id = "own-mimosa";
    mimosa.name = "Mimosa";
    CatProfile bello;
    bello.id = "dog-bello";
    bello.name = "Bello";
    bello.species = "dog";
    cats = {mimosa, kasimir};
    dogs = {bello};
    pets.offered = {sampleCat("mimi", "Mimi"), sampleCat("kasimir", "Kasimir"), sampleDog("balu", "Balu"),
                    sampleDog("bello", " bello ")};
    signIn();
    ASSERT_TRUE(session->signInStatus());
    // With no household from the account, the kinds have to be taken from the pets on this
    // computer.
    ASSERT_FALSE(session->signInStatus()->household); // the account knows no household any more
    auto m = makeModel(Step::signIn);
    m->signedIn();
    settle();
    ASSERT_EQ(m->step(), Step::household);
    // Cats and dogs live here: the choice is both again, not the preset.
    EXPECT_TRUE(m->kinds().hasCats());
    EXPECT_TRUE(m->kinds().hasDogs());

    m->next();
    settle();
    ASSERT_EQ(m->step(), Step::pets);
    std::vector<std::string> offered;
    for (auto& sample : m->samples())
        offered.push_back(sample.key);
    EXPECT_EQ(offered, (std::vector<std::string>{"mimi", "balu"}));
    EXPECT_FALSE(m->sampleChosen("kasimir"));
    auto names = m->petNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Kasimir"), 1);
    // Pets that live here come first, cats before dogs, followed by the chosen samples. Kasimir
    // must appear once, not as pet and sample.
    EXPECT_EQ(names, (std::vector<std::string>{"Mimosa", "Kasimir", "Bello", "Mimi", "Balu"}));
    m->next();
    settle();
    // Only the two new samples are adopted; the pets already here are not sent again.
    EXPECT_EQ(log.count("adopt mimi balu"), 1u);
}

TEST_F(OnboardingModelTest, TheEmailFieldHoldsTheAddressAForcedSignOutEnded) {
    auto c = context();
    c.lastEmail = [] { return std::optional<std::string>("katze@example.org"); };
    // Built directly, because makeModel() uses the fixture's plain context without a remembered
    // address.
    OnboardingModel after(std::move(c), Step::signIn);
    EXPECT_EQ(after.login().email(), "katze@example.org");
    // Without one the field starts empty; a signed-in model has no field to fill.
    EXPECT_EQ(makeModel(Step::signIn)->login().email(), "");
    signIn();
    auto signedIn = context();
    signedIn.lastEmail = [] { return std::optional<std::string>("other@example.org"); };
    OnboardingModel model(std::move(signedIn), Step::signIn);
    EXPECT_EQ(model.login().email(), "");
}

TEST_F(OnboardingModelTest, HouseholdFailureKeepsTheStepAndTheStoredHousehold) {
    signIn();
    // Storing the household succeeds and the samples request after it fails. The status therefore
    // already holds the new household while the step stays the same.
    pets.failures["samples"].push_back(APIError{"Der Server antwortet nicht wie erwartet (502).", 502});
    auto m = makeModel(Step::household);
    m->next();
    settle();
    EXPECT_EQ(m->step(), Step::household);
    EXPECT_EQ(m->message(), "Der Server antwortet nicht wie erwartet (502).");
    ASSERT_TRUE(m->status());
    EXPECT_EQ(m->status()->household, Household::cats);
}

TEST_F(OnboardingModelTest, MoveInSendsItsRequestsInOrder) {
    auto m = atPets({sampleCat("mimi", "Mimi"), sampleCat("tiger", "Tiger"), sampleDog("frieda", "Frieda")},
                    HouseholdSpecies(std::set<Species>{Species::katze, Species::hund}));
    // Samples are chosen from the start, so one toggle takes frieda out.
    m->toggleSample("frieda"); // not this one
    m->setNewName("  Flocke  ");
    m->addOwnCat();
    m->setNewDogName("Rex");
    // The breed is an index: 0 sends balu and 1 sends frieda, as the requests below show.
    m->setNewBreed(0);
    m->addOwnDog();
    m->setNewDogName("Bello");
    m->setNewBreed(1);
    m->addOwnDog();
    EXPECT_EQ(m->ownCats().at(0).name, "Flocke");
    EXPECT_EQ(m->petNames(), (std::vector<std::string>{"Mimi", "Tiger", "Flocke", "Rex", "Bello"}));
    m->next();
    settle();
    // Samples go in one request and own cats in one store, with a single sync for both. Dogs are
    // added one by one with a sync after each, and presence is refreshed last, once the pets are
    // complete.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"adopt mimi tiger", "store cats", "sync", "addDog Rex balu", "sync",
                                        "addDog Bello frieda", "sync", "presence"}));
    EXPECT_EQ(m->step(), Step::done);
    EXPECT_TRUE(m->samples("katze").empty()); // adopted ones left the offer
    // The order of the cats after the sync is left open, so both orders pass; the dogs come last
    // in either case.
    EXPECT_TRUE(noted("onboarding: pets Flocke,Mimi,Tiger,Rex,Bello") ||
                noted("onboarding: pets Mimi,Tiger,Flocke,Rex,Bello"));
}

TEST_F(OnboardingModelTest, PartialFailureRetriesFromWhereItStopped) {
    auto m = atPets({sampleCat("mimi", "Mimi")},
                    HouseholdSpecies(std::set<Species>{Species::katze, Species::hund}));
    m->setNewName("Flocke");
    m->addOwnCat();
    m->setNewDogName("Rex");
    m->addOwnDog();
    m->setNewDogName("Bello");
    m->addOwnDog();
    // One entry per call: the empty one lets Rex through and the error stops Bello.
    pets.failures["addDog"] = {std::nullopt, APIError{"Keine Verbindung zu 127.0.0.1.", 0}};
    m->next();
    settle();
    EXPECT_EQ(m->step(), Step::pets);
    EXPECT_EQ(m->message(), "Keine Verbindung zu 127.0.0.1.");
    // A pet leaves its list as soon as its request has succeeded. What remains in the lists is
    // exactly what a retry still has to send.
    ASSERT_EQ(m->ownDogs().size(), 1u);
    EXPECT_EQ(m->ownDogs()[0].name, "Bello");
    EXPECT_TRUE(m->ownCats().empty());

    log.lines.clear();
    auto retry = OnboardingFrame::primary(*m);
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->title, "Noch einmal versuchen");
    OnboardingFrame::perform(*m, retry->action);
    settle();
    // No second adoption, no second store of the cats.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"sync", "addDog Bello balu", "sync", "presence"}));
    EXPECT_EQ(m->step(), Step::done);
    EXPECT_EQ(pets.adopted, (std::vector<std::string>{"mimi"}));
}

TEST_F(OnboardingModelTest, RetryAfterAFailedSyncNeverWaitsAndNeverAdoptsTwice) {
    // A first device with no pets yet: after the adoption the sync fails, so nothing is local.
    auto m = atPets({sampleCat("mimi", "Mimi"), sampleCat("tiger", "Tiger")}, HouseholdSpecies::preset());
    // The adoption reaches the account before this failure, so the pets are there but not yet on
    // this computer.
    syncFailures.push_back("Abgleich fehlgeschlagen.");
    m->next();
    settle();
    EXPECT_EQ(m->message(), "Abgleich fehlgeschlagen.");
    EXPECT_TRUE(cats.empty());
    // The choice is emptied right after the adoption, which keeps a retry from adopting again. The
    // model has to remember the adopted samples separately to go on showing them.
    EXPECT_TRUE(m->choice().chosen.empty());
    // The adopted samples still count as moving in, and their cards stay chosen.
    EXPECT_EQ(m->petNames(), (std::vector<std::string>{"Mimi", "Tiger"}));
    EXPECT_TRUE(m->sampleChosen("mimi"));
    m->toggleSample("mimi"); // cannot be taken back: it is in the account
    EXPECT_TRUE(m->sampleChosen("mimi"));
    auto retry = OnboardingFrame::primary(*m);
    ASSERT_TRUE(retry);
    // Nothing is chosen and no cat is local, yet the button must work, or the user could never
    // finish the move-in.
    EXPECT_TRUE(retry->enabled);

    log.lines.clear();
    OnboardingFrame::perform(*m, retry->action);
    settle();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"sync", "presence"}));
    EXPECT_EQ(pets.adopted, (std::vector<std::string>{"mimi", "tiger"}));
    EXPECT_EQ(m->step(), Step::done);
    // The cats arrive with the repeated sync, not from a second adoption.
    EXPECT_EQ(cats.size(), 2u);
}

TEST_F(OnboardingModelTest, RetryRunsEvenWhenTheListsAreEmpty) {
    auto m = atPets({}, HouseholdSpecies::preset());
    EXPECT_FALSE(m->canContinue()); // nothing chosen, nothing owned
    m->setNewName("Flocke");
    m->addOwnCat();
    syncFailures.push_back("Abgleich fehlgeschlagen.");
    m->next();
    settle();
    // The cat is in the settings record now, but suppose the user removed it meanwhile.
    cats.clear();
    EXPECT_TRUE(m->petNames().empty());
    // All lists are empty now, as at the start of the test, but a move-in that has begun may
    // always be repeated.
    EXPECT_TRUE(m->canContinue());
    m->next();
    settle();
    // One sync failed and one was repeated; the log has been counting since atPets().
    EXPECT_EQ(log.count("sync"), 2u);
}

TEST_F(OnboardingModelTest, NothingNewButExistingPetsOnlySyncsAndRefreshes) {
    cats = {CatProfile::defaults()[0]};
    auto m = atPets({}, HouseholdSpecies::preset());
    EXPECT_EQ(OnboardingFrame::movingInTitle(*m), "Weiter");
    m->next();
    settle();
    // With nothing to adopt, store or add, those requests are left out, but the sync and the
    // refresh still run.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"sync", "presence"}));
}

TEST_F(OnboardingModelTest, OwnPetNamesAreTrimmedAndCut) {
    auto m = makeModel(Step::pets);
    struct Case {
        std::string typed;
        std::optional<std::string> stored;
    };
    // Names are trimmed and cut to 24 characters, counted as characters and not as bytes: the
    // eleven accented letters, a space, "Miezekatze", a space and "G" make 24.
    for (auto& c : std::vector<Case>{{"  Flocke\t", "Flocke"},
                                     {"   ", std::nullopt},
                                     {"Abcdefghijklmnopqrstuvwxyz1234", "Abcdefghijklmnopqrstuvwx"},
                                     {"Öäüßéèêëçñõ Miezekatze Großartig", "Öäüßéèêëçñõ Miezekatze G"}}) {
        // A successful add closes the form, so it is opened again for each case. A blank name adds
        // nothing and leaves the form open.
        m->setAddingCat(true);
        m->setNewName(c.typed);
        auto before = m->ownCats().size();
        m->addOwnCat();
        if (!c.stored) {
            EXPECT_EQ(m->ownCats().size(), before) << c.typed;
            EXPECT_TRUE(m->addingCat());
            continue;
        }
        ASSERT_EQ(m->ownCats().size(), before + 1) << c.typed;
        EXPECT_EQ(m->ownCats().back().name, *c.stored);
        EXPECT_FALSE(m->addingCat());
        EXPECT_TRUE(m->newName().empty());
    }
    // The dog form needs a breed.
    m->setNewDogName("Rex");
    // An index outside the breed list is refused, even though the name is valid.
    m->setNewBreed(17);
    m->addOwnDog();
    EXPECT_TRUE(m->ownDogs().empty());
    m->setNewBreed(2);
    m->addOwnDog();
    ASSERT_EQ(m->ownDogs().size(), 1u);
    EXPECT_EQ(m->ownDogs()[0].breed, "milo");
    m->removeOwnDog(m->ownDogs()[0].id);
    m->removeOwnCat(m->ownCats()[0].id);
    EXPECT_TRUE(m->ownDogs().empty());
    // Three of the four typed names were stored and one cat has just been removed.
    EXPECT_EQ(m->ownCats().size(), 2u);
}

TEST_F(OnboardingModelTest, ClosingPageCompletesAfterItsPauseUnlessLeftOrBusy) {
    signIn();
    for (bool reduced : {false, true}) {
        reduceMotion = reduced;
        auto m = makeModel(Step::pets);
        int finished = 0;
        m->onFinish = [&] { ++finished; };
        m->setStep(Step::done);
        // The pause ends between 3.1 and 3.3 seconds, or between 0.9 and 1.1 with reduced motion.
        // The first advance stops just short of it and the next goes past it.
        queue.advance(reduced ? 0.9 : 3.1);
        EXPECT_EQ(log.count("complete"), 0u);
        queue.advance(0.2);
        EXPECT_EQ(finished, 1) << reduced;
        // The second round expects a count of zero again, so the first completion has to leave the
        // log.
        log.lines.clear();
    }
    // Left before the time: nothing.
    reduceMotion = false;
    auto m = makeModel(Step::pets);
    m->setStep(Step::done);
    // Leaving the page must cancel its pending completion; four seconds would be well past the
    // pause.
    m->setStep(Step::pets);
    queue.advance(4);
    EXPECT_EQ(log.count("complete"), 0u);

    // A failed completion shows its text; only the retry repeats it.
    api.failures.push_back(APIError{"Der Server antwortet nicht wie erwartet (500).", 500});
    int finished = 0;
    m->onFinish = [&] { ++finished; };
    m->setStep(Step::done);
    queue.advance(4);
    EXPECT_EQ(m->message(), "Der Server antwortet nicht wie erwartet (500).");
    EXPECT_EQ(finished, 0);
    // Ten more seconds bring no second request: a failed completion is not repeated by itself.
    queue.advance(10);
    EXPECT_EQ(log.count("complete"), 1u);
    auto retry = OnboardingFrame::primary(*m);
    ASSERT_TRUE(retry);
    OnboardingFrame::perform(*m, retry->action);
    settle();
    EXPECT_EQ(finished, 1);
}

TEST_F(OnboardingModelTest, AutostartAnswerFailureKeepsTheQuestion) {
    auto m = makeModel(Step::autostart, true);
    // Stays in force until reset, so the first answer fails and the same answer given later
    // succeeds.
    loginItemFailure = Error{"login", 1, "Der Ordner ist schreibgeschützt."};
    m->answerAutostart(true);
    EXPECT_EQ(m->step(), Step::autostart);
    EXPECT_EQ(m->autostartError(),
              "Ging nicht: Der Ordner ist schreibgeschützt. – ist der Autostart-Ordner beschreibbar?");
    EXPECT_FALSE(m->autostart());
    // The question is marked as asked only after the login item was written, so a failed answer
    // does not use it up.
    EXPECT_FALSE(defaults.contains("Purrmanorix.autostartAsked"));
    loginItemFailure.reset();
    m->answerAutostart(true);
    EXPECT_EQ(m->step(), Step::done);
    EXPECT_EQ(m->autostart(), true);
    EXPECT_FALSE(m->autostartError());
    EXPECT_TRUE(defaults.boolean("Purrmanorix.autostartAsked"));
    // A single entry: the failed attempt recorded nothing.
    EXPECT_EQ(loginItem, std::vector<bool>{true});
}

TEST_F(OnboardingModelTest, ExpiredSessionSignsOutThroughTheWrapper) {
    signIn();
    int outs = 0;
    session->onSignOut = [&] { ++outs; };
    auto m = makeModel(Step::household);
    // The error carries the tag of the token in use, which ties the refusal to the current
    // sign-in. The model then signs the session out once and still shows the message.
    api.failures.push_back(APIError{"Nicht angemeldet.", 401, client->tokenTagInUse()});
    m->next();
    settle();
    EXPECT_EQ(outs, 1);
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(m->message(), "Nicht angemeldet.");
}

TEST(OnboardingMacTextTest, NameListsAndTheDoneSentence) {
    EXPECT_EQ(nameList({}), "");
    EXPECT_EQ(nameList({"Nelo"}), "Nelo");
    EXPECT_EQ(nameList({"Nelo", "Trixa"}), "Nelo und Trixa");
    EXPECT_EQ(nameList({"Nelo", "Trixa", "Wumbi", "Balu"}), "Nelo, Trixa, Wumbi und Balu");
    // Names are joined as they are: no trimming and no removal of duplicates.
    EXPECT_EQ(nameList({" Nelo", "Nelo"}), " Nelo und Nelo");
    // The verb follows the number of names, "wohnt" for one and "wohnen" for two.
    EXPECT_EQ(OnboardingMacText::doneText({"Nelo"}), "Bei dir wohnt jetzt Nelo.");
    EXPECT_EQ(OnboardingMacText::doneText({"Nelo", "Balu"}), "Bei dir wohnen jetzt Nelo und Balu.");
}

} // namespace
} // namespace px::test
