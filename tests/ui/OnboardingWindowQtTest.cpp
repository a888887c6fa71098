// The onboarding window's pages rendered offscreen to PNG (into the build folder's
// "onboarding-shots"), with their size and a few pixels checked.
#include "QtApp.h"
#include "app/onboarding/OnboardingFrame.h"
#include "app/onboarding/ui/Brand.h"
#include "app/onboarding/ui/OnboardingWindow.h"
#include "app/onboarding/ui/Pieces.h"
#include "tests/app/OnboardingFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

namespace px::test {
namespace {

QColor rgb(std::uint32_t v) {
    return AdaptiveColor::rgb(v);
}

bool near(QColor a, QColor b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

struct OnboardingWindowQtTest : OnboardingFixture {
    using Step = OnboardingModel::Step;
    std::unique_ptr<OnboardingModel> model;
    std::unique_ptr<OnboardingWindow> window;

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
        pump(30);
    }

    QImage shot(const std::string& name) {
        pump(450); // page transitions end
        QImage img = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QDir().mkpath(QString(PX_BIN_DIR) + "/onboarding-shots");
        img.save(QString(PX_BIN_DIR) + "/onboarding-shots/" + QString::fromStdString(name) + ".png");
        EXPECT_EQ(img.width(), OnboardingWindow::width) << name;
        EXPECT_EQ(img.height(), OnboardingWindow::height) << name;
        // Every wrapped text on the page has the height its lines need: none is cut.
        for (auto* l : window->findChildren<QLabel*>()) {
            if (l->isVisibleTo(window.get()) && l->wordWrap() && !l->text().isEmpty())
                EXPECT_GE(l->height(), l->heightForWidth(l->width()))
                    << name << ": \"" << l->text().toStdString() << "\" is cut";
        }
        return img;
    }

    // What every page shares: the stage column with its floor, the paper background, the progress.
    void checkFrame(const QImage& img, bool dark = false) {
        auto pick = [dark](const AdaptiveColor& c) { return c.resolve(dark); };
        const int floorY = 358; // 560 × 0.64 rounded
        EXPECT_TRUE(near(img.pixelColor(5, 150), pick(Brand::stage)));
        EXPECT_TRUE(near(img.pixelColor(5, floorY - 4), pick(Brand::floorEdge)));
        EXPECT_TRUE(near(img.pixelColor(5, floorY + 30), pick(Brand::floor)));
        // Below the glow the window is plain paper.
        EXPECT_TRUE(near(img.pixelColor(OnboardingWindow::width - 5, OnboardingWindow::height - 5),
                         pick(Brand::background)));
    }
};

TEST_F(OnboardingWindowQtTest, TourPageAndItsFrame) {
    open();
    auto img = shot("tour-0");
    checkFrame(img);
    // The primary button at full colour, the first progress segment a third full.
    EXPECT_TRUE(near(img.pixelColor(430, 560 - 22 - 20 - 12 - 24), rgb(Brand::button)));
    auto* progress = window->findChild<QWidget*>("onboarding-progress");
    ASSERT_TRUE(progress);
    QPoint seg = progress->mapTo(window.get(), QPoint(3, 2));
    EXPECT_TRUE(near(img.pixelColor(seg), Brand::accent.resolve(false)));
    EXPECT_FALSE(window->findChild<QWidget*>("onboarding-back")->isVisible());
    model->next();
    shot("tour-1");
    model->next();
    shot("tour-2");
}

TEST_F(OnboardingWindowQtTest, EmailAndCodePages) {
    open(Step::signIn);
    model->login().setEmail("katze");
    model->login().sendCode(false);
    auto email = shot("email-missing");
    checkFrame(email);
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
    pump(450);
    auto* field = window->findChild<QLineEdit*>("onboarding-code");
    ASSERT_TRUE(field);
    std::string wrong = "000000";
    field->setText(QString::fromStdString(wrong));
    settle();
    EXPECT_EQ(model->login().shakes(), 1);
    window->refresh();
    pump(60);
    QImage img = window->grab().toImage();
    QDir().mkpath(QString(PX_BIN_DIR) + "/onboarding-shots");
    img.save(QString(PX_BIN_DIR) + "/onboarding-shots/code-shaking.png");
    EXPECT_EQ(img.size(), QSize(OnboardingWindow::width, OnboardingWindow::height));
    auto code = shot("code-wrong");
    checkFrame(code);
    // The disabled primary ("Anmelden" without six digits) at reduced strength.
    QColor disabled = code.pixelColor(430, 560 - 22 - 20 - 12 - 24);
    EXPECT_FALSE(near(disabled, rgb(Brand::button)));
}

TEST_F(OnboardingWindowQtTest, HouseholdPetsAutostartAndDonePages) {
    signIn();
    open(Step::household);
    auto household = shot("household");
    checkFrame(household);
    model->toggleKind(Species::hund);
    shot("household-both");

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
    checkFrame(pets);

    model->setStep(Step::autostart);
    shot("autostart");
    model->setStep(Step::done);
    auto done = shot("done");
    checkFrame(done);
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
        if (!c.cut)
            EXPECT_EQ(lines.join(' '), c.text);
    }
}

TEST_F(OnboardingWindowQtTest, DarkAppearance) {
    Brand::darkMode() = true;
    signIn();
    open(Step::household);
    auto img = shot("household-dark");
    checkFrame(img, true);
}

} // namespace
} // namespace px::test
