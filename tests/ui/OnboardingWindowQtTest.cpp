// The onboarding window's pages rendered offscreen: what each page shows (its title, its controls
// and their state) read from the widgets and found drawn in the window's picture. PX_TEST_SHOTS
// keeps the pictures to look at.
#include "QtApp.h"
#include "app/onboarding/OnboardingFrame.h"
#include "app/onboarding/OnboardingMacText.h"
#include "app/onboarding/ui/Brand.h"
#include "app/onboarding/ui/OnboardingWindow.h"
#include "app/onboarding/ui/Pieces.h"
#include "tests/app/OnboardingFixture.h"
#include "tests/common/TestShots.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace px::test {
namespace {

bool near(QColor a, QColor b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// What a page shows, as a user reads it.
struct PageShows {
    std::string title;
    // The primary button's words and whether it takes a click; no words: there is none.
    std::string primary;
    bool primaryEnabled = true;
    bool back = true;
    // The quiet link under the primary button, by its object name; empty: none.
    std::string secondary;
};

struct OnboardingWindowQtTest : OnboardingFixture {
    using Step = OnboardingModel::Step;
    std::unique_ptr<OnboardingModel> model;
    std::unique_ptr<OnboardingWindow> window;
    bool dark = false;

    void SetUp() override {
        qtApp();
        Brand::darkMode() = false;
        OnboardingFixture::SetUp();
    }
    void TearDown() override {
        window.reset();
        model.reset();
        Brand::darkMode() = false;
    }

    void open(Step step = Step::welcome) {
        model = makeModel(step, true);
        OnboardingWindow::Hooks hooks;
        hooks.now = [this] { return clock.now(); };
        window = std::make_unique<OnboardingWindow>(*model, *session, hooks);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
    }

    // The control of that name the window shows (a page that was built again may still hold its
    // earlier controls until they are deleted).
    template <class W = QWidget> W* child(const char* name) const {
        for (auto* w : window->findChildren<W*>(name))
            if (w->isVisibleTo(window.get()))
                return w;
        return window->findChild<W*>(name);
    }

    // The page has come in: the one left has gone, the new one stands unfaded, nothing on it
    // moves (a shake has ended), and the top bar's progress has moved to its place.
    bool pageSettled() const {
        auto* page = window->page();
        if (!page || page->graphicsEffect())
            return false;
        // (The pages have no meta-object of their own: a cast to the page type tells them apart.)
        for (auto* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (dynamic_cast<OnboardingPage*>(w) && w != page)
                return false;
        for (QObject* moving :
             {static_cast<QObject*>(page), static_cast<QObject*>(child("onboarding-progress"))})
            for (auto* a : moving->findChildren<QAbstractAnimation*>())
                if (a->state() == QAbstractAnimation::Running)
                    return false;
        return true;
    }

    QImage shot(const std::string& name) {
        EXPECT_TRUE(pumpUntil([this] { return pageSettled(); })) << name << ": the page never settled";
        QApplication::processEvents();
        QImage img = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (auto dir = testShotsFolder("onboarding"))
            img.save(QString::fromStdString((*dir / (name + ".png")).string()));
        EXPECT_EQ(img.width(), OnboardingWindow::width) << name;
        EXPECT_EQ(img.height(), OnboardingWindow::height) << name;
        // Every wrapped text on the page has the height its lines need: none is cut.
        for (auto* l : window->findChildren<QLabel*>()) {
            if (l->isVisibleTo(window.get()) && l->wordWrap() && !l->text().isEmpty()) {
                EXPECT_GE(l->height(), l->heightForWidth(l->width()))
                    << name << ": \"" << l->text().toStdString() << "\" is cut";
            }
        }
        return img;
    }

    // Pixels of `w` that stand out from the window's background of their row (the glow runs
    // from top to bottom only; its right edge carries nothing).
    int ink(const QImage& img, const QWidget* w) const {
        const QRect r(w->mapTo(window.get(), QPoint(0, 0)), w->size());
        int n = 0;
        for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), img.height() - 1); ++y) {
            const QColor paper = img.pixelColor(img.width() - 2, y);
            for (int x = std::max(r.left(), 0); x <= std::min(r.right(), img.width() - 1); ++x)
                n += !near(img.pixelColor(x, y), paper, 40);
        }
        return n;
    }

    // The visible label of the page with this text.
    QLabel* label(const std::string& text) const {
        for (auto* l : window->page()->findChildren<QLabel*>())
            if (l->isVisibleTo(window.get()) && l->text().toStdString() == text)
                return l;
        return nullptr;
    }

    // The page's title: its visible label marked as the header.
    QLabel* heading() const {
        for (auto* l : window->page()->findChildren<QLabel*>())
            if (l->isVisibleTo(window.get()) && l->accessibleDescription() == QLatin1String("header"))
                return l;
        return nullptr;
    }

    void expectShows(const QImage& img, const PageShows& want, const std::string& name) {
        QLabel* title = heading();
        ASSERT_TRUE(title) << name << ": no title";
        EXPECT_EQ(title->text().toStdString(), want.title) << name;
        EXPECT_GT(ink(img, title), 100) << name << ": the title is not drawn";

        auto* primary = child<QAbstractButton>("onboarding-primary");
        EXPECT_EQ(primary->isVisible(), !want.primary.empty()) << name;
        if (!want.primary.empty()) {
            EXPECT_EQ(primary->text().toStdString(), want.primary) << name;
            EXPECT_EQ(primary->isEnabled(), want.primaryEnabled) << name;
            // At full colour when it takes a click, faded when not.
            const QPoint inside = primary->geometry().topLeft() + QPoint(12, primary->height() / 2);
            EXPECT_EQ(near(img.pixelColor(inside), AdaptiveColor::rgb(Brand::button)), want.primaryEnabled)
                << name;
        }
        EXPECT_EQ(child("onboarding-back")->isVisible(), want.back) << name;
        for (const char* link : {"onboarding-have-account", "onboarding-autostart-no"}) {
            auto* w = child(link);
            const bool shown = w && w->isVisible();
            EXPECT_EQ(shown, want.secondary == link) << name << ": " << link;
            if (shown) {
                EXPECT_GT(ink(img, w), 20) << name << ": " << link << " is not drawn";
            }
        }
        checkFrame(img, name);
    }

    // What every page shares: the stage column with its floor, the paper background.
    void checkFrame(const QImage& img, const std::string& name) {
        auto pick = [this](const AdaptiveColor& c) { return c.resolve(dark); };
        const int floorY = 358; // 560 × 0.64 rounded
        EXPECT_TRUE(near(img.pixelColor(5, 150), pick(Brand::stage))) << name;
        EXPECT_TRUE(near(img.pixelColor(5, floorY - 4), pick(Brand::floorEdge))) << name;
        EXPECT_TRUE(near(img.pixelColor(5, floorY + 30), pick(Brand::floor))) << name;
        // Below the glow the window is plain paper.
        EXPECT_TRUE(near(img.pixelColor(OnboardingWindow::width - 5, OnboardingWindow::height - 5),
                         pick(Brand::background)))
            << name;
    }

    // Pixels in the accent colour within `box` of the widget (its own coordinates): a check mark.
    int accent(const QImage& img, const QWidget* w, QRect box) const {
        box = box.intersected(w->rect()).translated(w->mapTo(window.get(), QPoint(0, 0)));
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                n += near(img.pixelColor(x, y), Brand::accent.resolve(dark), 24);
        return n;
    }
    // A species card's check mark sits at its right end; a pet card's at its top right corner.
    bool speciesChecked(const QImage& img, const char* name) const {
        auto* card = child(name);
        return card && accent(img, card, QRect(card->width() - 60, 0, 60, card->height())) > 40;
    }
    bool petChecked(const QImage& img, const char* name) const {
        auto* card = child(name);
        EXPECT_TRUE(card && !card->visibleRegion().isEmpty()) << name << " is not in view";
        return card && accent(img, card, QRect(card->width() - 34, 0, 34, 34)) > 25;
    }
};

TEST_F(OnboardingWindowQtTest, TourPagesShowTheirTitlesAndTheProgress) {
    open();
    auto img = shot("tour-0");
    expectShows(img, {"Willkommen bei der Purrmanorix", "Los geht’s", true, false, "onboarding-have-account"},
                "tour-0");
    // The first progress segment a third full, in the accent colour; the rest empty.
    auto* progress = child("onboarding-progress");
    ASSERT_TRUE(progress);
    EXPECT_TRUE(
        near(img.pixelColor(progress->mapTo(window.get(), QPoint(3, 2))), Brand::accent.resolve(false)));
    EXPECT_FALSE(
        near(img.pixelColor(progress->mapTo(window.get(), QPoint(36, 2))), Brand::accent.resolve(false)));

    const std::pair<const char*, const char*> later[] = {{"tour-1", "Jedes Tier hat seinen eigenen Kopf"},
                                                         {"tour-2", "Sie folgen dir überallhin"}};
    for (const auto& [name, title] : later) {
        model->next();
        img = shot(name);
        QLabel* shown = heading();
        ASSERT_TRUE(shown) << name;
        EXPECT_EQ(shown->text().toStdString(), title) << name;
        EXPECT_GT(ink(img, shown), 100) << name;
        EXPECT_TRUE(child("onboarding-back")->isVisible()) << name;
        checkFrame(img, name);
    }
}

TEST_F(OnboardingWindowQtTest, EmailAndCodePages) {
    open(Step::signIn);
    model->login().setEmail("katze");
    model->login().sendCode(false);
    auto email = shot("email-missing");
    expectShows(email, {"Ein Konto für alle Geräte", "Code schicken"}, "email-missing");
    auto* address = child<QLineEdit>("onboarding-email");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->text(), QStringLiteral("katze"));
    EXPECT_GT(ink(email, address), 20);
    // The complaint about the address shows under it.
    ASSERT_TRUE(model->login().message());
    auto* complaint = label(*model->login().message());
    ASSERT_TRUE(complaint) << *model->login().message();
    EXPECT_GT(ink(email, complaint), 50);

    // The service here runs on this machine: the page says the code comes without a mail.
    auto* local = window->findChild<QWidget*>("onboarding-local-code");
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->isVisible());
    model->login().setEmail("katze@example.org");
    OnboardingFrame::perform(*model, OnboardingFrame::Action::sendCode);
    settle();
    window->refresh();
    // The code page fills in the development code once on screen; a wrong code shakes instead.
    model->login().devCodeUsed();
    ASSERT_TRUE(pumpUntil([this] { return pageSettled(); }));
    auto* field = child<QLineEdit>("onboarding-code");
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("000000"));
    settle();
    EXPECT_EQ(model->login().shakes(), 1);
    window->refresh();
    if (auto dir = testShotsFolder("onboarding")) {
        pump(60); // into the shake
        window->grab().save(QString::fromStdString((*dir / "code-shaking.png").string()));
    }
    auto code = shot("code-wrong");
    // The wrong code is gone from the field, and "Anmelden" waits for six new digits.
    expectShows(code, {"Schau in dein Postfach", "Anmelden", false}, "code-wrong");
    EXPECT_EQ(field->text(), QString());
}

// Without a keychain the sign-in lasts this run only: the sign-in pages say so before it is used,
// and the line goes when the keychain keeps the token after all.
TEST_F(OnboardingWindowQtTest, TheSignInPagesShowTheKeychainNotice) {
    const std::string text =
        "Der Schlüsselbund ist nicht erreichbar. Die Anmeldung gilt nur, bis Purrmanorix beendet wird.";
    std::optional<std::string> notice = text;
    Signal<> storageChanged;
    model = makeModel(Step::signIn, true);
    OnboardingWindow::Hooks hooks;
    hooks.now = [this] { return clock.now(); };
    hooks.storageNotice = [&notice] { return notice; };
    hooks.storageChanged = &storageChanged;
    window = std::make_unique<OnboardingWindow>(*model, *session, hooks);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    auto img = shot("email-no-keychain");
    auto* line = child<QWidget>("onboarding-storage-notice");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisibleTo(window.get()));
    EXPECT_TRUE(label(text)) << "the notice is not on the e-mail page";
    EXPECT_GT(ink(img, line), 50);

    model->login().setEmail("katze@example.org");
    OnboardingFrame::perform(*model, OnboardingFrame::Action::sendCode);
    settle();
    window->refresh();
    model->login().devCodeUsed();
    shot("code-no-keychain");
    EXPECT_TRUE(label(text)) << "the notice is not on the code page";

    notice.reset();
    storageChanged.emit();
    EXPECT_FALSE(label(text));
}

TEST_F(OnboardingWindowQtTest, HouseholdPetsAutostartAndDonePages) {
    signIn();
    open(Step::household);
    auto household = shot("household");
    expectShows(household, {"Wer wohnt bei dir?", "Weiter", true, false}, "household");
    EXPECT_EQ(speciesChecked(household, "onboarding-cats"), model->kinds().contains(Species::katze));
    EXPECT_EQ(speciesChecked(household, "onboarding-dogs"), model->kinds().contains(Species::hund));
    EXPECT_NE(speciesChecked(household, "onboarding-cats"), speciesChecked(household, "onboarding-dogs"))
        << "one kind chosen at first";
    model->toggleKind(Species::hund);
    auto both = shot("household-both");
    EXPECT_TRUE(speciesChecked(both, "onboarding-cats"));
    EXPECT_TRUE(speciesChecked(both, "onboarding-dogs"));

    model->setStep(Step::pets);
    model->setSamples({sampleCat("mimi", "Mimi"), sampleCat("tiger", "Tiger"), sampleDog("balu", "Balu"),
                       sampleDog("frieda", "Frieda")});
    SampleChoice choice;
    choice.offer(model->samples());
    choice.toggle("tiger");
    model->setChoice(choice);
    model->setNewName("Flocke");
    model->addOwnCat();
    auto pets = shot("pets");
    expectShows(pets, {"Wer zieht ein?", OnboardingFrame::primary(*model)->title, true}, "pets");
    // The cats' cards in view: Mimi chosen, Tiger taken back.
    EXPECT_TRUE(petChecked(pets, "onboarding-sample-mimi"));
    EXPECT_FALSE(petChecked(pets, "onboarding-sample-tiger"));

    model->setStep(Step::autostart);
    auto autostart = shot("autostart");
    expectShows(autostart,
                {"Soll die Purrmanorix bei jedem Start deines Computers automatisch starten?",
                 "Ja, automatisch starten", true, false, "onboarding-autostart-no"},
                "autostart");
    model->setStep(Step::done);
    auto done = shot("done");
    expectShows(done, {"Die Katzenklappe geht auf …", "", true, model->canGoBack()}, "done");
    auto* named = label(OnboardingMacText::doneText(model->petNames()));
    ASSERT_TRUE(named);
    EXPECT_NE(named->text().indexOf(QStringLiteral("Flocke")), -1);
    EXPECT_GT(ink(done, named), 50);
}

TEST_F(OnboardingWindowQtTest, TickingAndUntickingACardKeepsTheListWhereItWas) {
    signIn();
    open(Step::household);
    model->toggleKind(Species::hund);
    model->setStep(Step::pets);
    std::vector<SamplePet> samples;
    for (int i = 0; i < 9; ++i)
        samples.push_back(sampleCat("cat" + std::to_string(i), "Katze " + std::to_string(i)));
    samples.push_back(sampleDog("balu", "Balu"));
    samples.push_back(sampleDog("frieda", "Frieda"));
    model->setSamples(samples);
    SampleChoice choice;
    choice.offer(model->samples());
    model->setChoice(choice);
    shot("pets-many");
    QApplication::setActiveWindow(window.get());

    auto card = [&] { return window->findChild<QAbstractButton*>("onboarding-sample-cat4"); };
    ASSERT_TRUE(card());
    QScrollArea* list = nullptr;
    for (QWidget* up = card(); up && !list; up = up->parentWidget())
        list = qobject_cast<QScrollArea*>(up);
    ASSERT_TRUE(list);
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 3);
    pump(30);
    const int at = bar->value();
    for (bool chosen : {false, true}) {
        card()->setFocus(Qt::MouseFocusReason);
        card()->click();
        pump(60);
        EXPECT_EQ(model->sampleChosen("cat4"), chosen);
        EXPECT_EQ(bar->value(), at) << "after " << (chosen ? "ticking" : "unticking");
    }
}

TEST(OnboardingPieces, AboutLinesTakeTwoLinesAtMostAndEndInAnEllipsis) {
    qtApp();
    const QFont font = Brand::system(11);
    const QFontMetricsF m(font);
    struct Case {
        QString text;
        double width;
        int lines;
        bool cut;
    };
    const Case cases[] = {
        {"Neugierig und wild.", 1000, 1, false},
        {"Ein bisschen schüchtern und verschmust.", 1000, 1, false},
        {"Ein bisschen schüchtern und verschmust.", m.horizontalAdvance("Ein bisschen schüchtern"), 2, false},
        {"Ein bisschen schüchtern und verschmust.", m.horizontalAdvance("Ein bisschen") + 2, 2, true},
        {"Golden Retriever. Verschmust und geduldig mit Kindern, liebt Wasser.", 110, 2, true},
        {"", 110, 0, false},
    };
    for (const auto& c : cases) {
        const QString shown = OnboardingPieces::elidedLines(c.text, font, c.width, 2);
        const QStringList lines = shown.isEmpty() ? QStringList() : shown.split('\n');
        EXPECT_EQ(lines.size(), c.lines) << shown.toStdString();
        EXPECT_EQ(shown.endsWith(QStringLiteral("…")), c.cut) << shown.toStdString();
        for (const QString& line : lines)
            EXPECT_LE(m.horizontalAdvance(line), c.width + 0.5) << line.toStdString();
        if (!c.cut) {
            EXPECT_EQ(lines.join(' '), c.text);
        }
    }
}

TEST_F(OnboardingWindowQtTest, DarkAppearance) {
    Brand::darkMode() = true;
    dark = true;
    signIn();
    open(Step::household);
    auto img = shot("household-dark");
    expectShows(img, {"Wer wohnt bei dir?", "Weiter", true, false}, "household-dark");
    EXPECT_TRUE(speciesChecked(img, "onboarding-cats") || speciesChecked(img, "onboarding-dogs"));
}

} // namespace
} // namespace px::test
