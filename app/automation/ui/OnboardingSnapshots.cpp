/*
 * Builds a set of prepared onboarding models, opens a window on each, and later draws those
 * windows into files. The opening and the saving are two separate tasks on the main queue that
 * share one static list, so the opening has to run first. The list owns the models but merely
 * watches the windows, and since a window works on its model by reference, the saving step deletes
 * the window before the list lets the model go.
 */
#include "app/automation/ui/OnboardingSnapshots.h"

#include "app/account/Account.h"
#include "app/automation/ui/WindowPicture.h"
#include "app/core/EventLog.h"
#include "app/core/Services.h"
#include "app/onboarding/OnboardingModel.h"
#include "app/onboarding/ui/Brand.h"
#include "app/onboarding/ui/OnboardingApp.h"
#include "app/onboarding/ui/OnboardingWindow.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "kit/model/SampleChoice.h"
#include "kit/onboarding/OnboardingText.h"
#include "kit/sprites/Dogs.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <memory>
#include <string>
#include <vector>

namespace px {

namespace {

using PageStep = OnboardingModel::Step;

// One picture to take. The model is owned here, while the window pointer turns null by itself if
// the window is destroyed early.
struct OnboardingShot {
    std::string name;
    std::unique_ptr<OnboardingModel> model;
    QPointer<QWidget> window;
};

// Keeps models and windows alive between the opening task and the saving task; it is empty before
// the first and again after the second.
std::vector<OnboardingShot>& onboardingShots() {
    static std::vector<OnboardingShot> shots;
    return shots;
}

// The pages in their prepared states. Only fields are set: nothing is sent, signed in or stored.
std::vector<OnboardingShot> onboardingShotModels() {
    // Cats carry their whole profile along, dogs just the breed's key and name.
    std::vector<SamplePet> cats, dogs;
    for (const CatProfile& p : CatProfile::defaults())
        cats.push_back(SamplePet{p.id, "katze", p.name, p, std::nullopt, std::nullopt});
    for (const DogBreed& b : Dogs::breeds())
        dogs.push_back(SamplePet{b.key, "hund", b.name, std::nullopt, std::nullopt, std::nullopt});
    // The first two default cats stand in for pets the household already has.
    std::vector<OnboardingModel::Existing> existing;
    for (const CatProfile& p : CatProfile::defaults())
        if (existing.size() < 2)
            existing.push_back({p, false});
    std::vector<SamplePet> both = cats;
    both.insert(both.end(), dogs.begin(), dogs.end());

    std::vector<OnboardingShot> out;
    // Adds one shot and hands back its model for further settings. The model lives on the heap, so
    // the reference stays valid when the list grows and moves its elements.
    auto page = [&](std::string name, PageStep step, bool hadPets, bool showExisting) -> OnboardingModel& {
        auto model = OnboardingApp::makeModel(step, true, hadPets);
        model->demoExisting = showExisting ? existing : std::vector<OnboardingModel::Existing>{};
        out.push_back({std::move(name), std::move(model), nullptr});
        return *out.back().model;
    };
    // Runs the model's current samples through its choice, as a copy that is changed and then set
    // back. It reads the samples, so they must be set before this is called.
    auto offered = [](OnboardingModel& m) {
        SampleChoice choice = m.choice();
        choice.offer(m.samples());
        m.setChoice(std::move(choice));
    };
    // The resend time below is measured on the same clock the windows are given; without such a
    // clock it counts from 0.
    const double now = OnboardingApp::windowHooks().now ? OnboardingApp::windowHooks().now() : 0;

    page("1-willkommen", PageStep::welcome, false, false);
    page("1-willkommen-zurueck", PageStep::welcome, true, true);
    page("1b-eigener-kopf", PageStep::welcome, false, false).setTour(1);
    page("1c-ueberallhin", PageStep::welcome, false, false).setTour(2);
    page("2-konto", PageStep::signIn, false, false);
    {
        auto& login = page("2-konto-fehler", PageStep::signIn, false, false).login();
        login.setEmail("name");
        login.setMessage(std::string(OnboardingText::emailMissing));
    }
    {
        auto& login = page("2-code", PageStep::signIn, false, false).login();
        login.setEmail("mia@example.org");
        login.setStep(LoginModel::Step::code);
        login.setCode("12");
        // The resend time lies ahead of the clock, so the page shows the state in which a code was
        // sent a moment ago.
        login.setResendAt(now + 40);
    }
    page("3-haushalt", PageStep::household, false, false);
    // An empty set of species gives the page with nothing selected.
    page("3-haushalt-leer", PageStep::household, false, false)
        .setKinds(HouseholdSpecies(std::set<Species>{}));
    page("3-haushalt-beide", PageStep::household, false, false).setKinds(HouseholdSpecies(Household::both));
    {
        auto& m = page("4-tiere", PageStep::pets, false, false);
        m.setKinds(HouseholdSpecies(Household::cats));
        m.setSamples(cats);
        offered(m);
    }
    {
        auto& m = page("4-tiere-beide", PageStep::pets, false, false);
        m.setKinds(HouseholdSpecies(Household::both));
        m.setSamples(both);
        offered(m);
    }
    {
        auto& m = page("4-tiere-eigene", PageStep::pets, false, false);
        m.setKinds(HouseholdSpecies(Household::cats));
        m.setSamples(cats);
        SampleChoice choice = m.choice();
        // Replaces the choice with a single pet instead of offering the samples, so the other cats
        // stay unchosen beside the new one being typed in.
        choice.chosen = {"trixa"};
        m.setChoice(std::move(choice));
        m.setAddingCat(true);
        m.setNewName("Minka");
    }
    {
        auto& m = page("4-tiere-vorhanden", PageStep::pets, true, true);
        m.setKinds(HouseholdSpecies(Household::both));
        // The existing pets take the first two default cats, so the samples start at the third,
        // index 2, and no cat appears in both groups. With fewer than three cats just the dogs are
        // offered.
        std::vector<SamplePet> third;
        if (cats.size() > 2)
            third.push_back(cats[2]);
        third.insert(third.end(), dogs.begin(), dogs.end());
        m.setSamples(third);
        m.setAddingDog(true);
        m.setNewDogName("Rex");
    }
    page("5-autostart", PageStep::autostart, false, false);
    page("6-fertig", PageStep::done, true, true);
    return out;
}

void openOnboardingShots() {
    auto& shots = onboardingShots();
    // The list gets its final content before any window opens, because the windows refer to the
    // models in it.
    shots = onboardingShotModels();
    int i = 0;
    for (auto& shot : shots) {
        auto* window = new OnboardingWindow(*shot.model, Account::shared().session(), OnboardingApp::windowHooks());
        // A titled window alone: no close, minimise or maximise button.
        window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        window->setWindowTitle(QString::fromStdString("Purrmanorix – " + shot.name));
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Centres the window, then shifts each one 20 further right and down so that the
            // titles stay visible: the third, with i = 2, sits 40 off the centre.
            window->move(area.center() - QPoint(OnboardingWindow::width / 2, OnboardingWindow::height / 2) +
                         QPoint(20 * i, 20 * i));
        }
        // Showing the windows must not take the keyboard focus from whatever is in use.
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        window->raise();
        shot.window = window;
        ++i;
    }
}

void saveOnboardingShots(const std::filesystem::path& folder) {
    WindowPicture::makeFolder(folder);
    // Takes the shots out of the static list, so the models are destroyed when this function ends.
    // The explicit clear is needed because a moved-from vector has no guaranteed content.
    auto shots = std::move(onboardingShots());
    onboardingShots().clear();
    for (auto& shot : shots) {
        // A window that was destroyed in the meantime gets no picture, and its model still goes
        // with the list.
        if (!shot.window)
            continue;
        WindowPicture::save(shot.window, folder, "onboarding-" + shot.name + ".png");
        // The window goes before its model, which goes with this list.
        delete shot.window.data();
    }
    EventLog::note("onboarding snapshots saved to " + folder.string());
}

} // namespace

void OnboardingSnapshots::runIfAsked() {
    const Environment& environment = programEnvironment();
    auto value = environment.value(variable);
    if (!value)
        return;
    const std::filesystem::path folder(*value);
    // Set before the windows are scheduled, so they are all built in the chosen appearance. Any
    // other value leaves the current one alone.
    if (auto appearance = environment.value("PX_TEST_APPEARANCE")) {
        if (*appearance == "dark")
            Brand::darkMode() = true;
        else if (*appearance == "light")
            Brand::darkMode() = false;
    }
    MainQueue& queue = *services().mainQueue;
    queue.after(openDelay, [] { openOnboardingShots(); });
    // The folder is copied into the task, which runs long after this function has returned.
    queue.after(saveDelay, [folder] { saveOnboardingShots(folder); });
}

} // namespace px
