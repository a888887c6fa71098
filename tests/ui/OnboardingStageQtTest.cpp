// The onboarding stage column animating in Qt, and the speech bubbles painted by Qt, rendered
// offscreen with a few pixels checked (PX_TEST_SHOTS keeps the pictures).
#include "QtApp.h"
#include "app/onboarding/BubbleView.h"
#include "app/onboarding/IntroWords.h"
#include "app/onboarding/ui/Brand.h"
#include "app/onboarding/ui/OnboardingStage.h"
#include "app/onboarding/ui/QtBubbleArt.h"
#include "kit/core/Random.h"
#include "tests/common/TestShots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QThread>

#include <gtest/gtest.h>

namespace px::test {
namespace {

struct Stage {
    double now = 1000;
    bool reduce = false;
    Random random{3};
    std::unique_ptr<OnboardingStage> view;

    Stage() {
        qtApp();
        Brand::darkMode() = false;
        view = std::make_unique<OnboardingStage>(
            OnboardingStage::Hooks{[this] { return now; }, [this] { return reduce; }, 0}, random);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(380, 560);
        view->set({StagePet::nelo(), StagePet::trixa(), StagePet::wumbi(), StagePet::dogOf("balu")},
                  StageScene{StageScene::Kind::character}, "Nelo, Trixa, Wumbi und Balu");
    }
    QImage shot(const std::string& name) {
        QImage img = view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        if (auto dir = testShotsFolder("onboarding"))
            img.save(QString::fromStdString((*dir / ("stage-view-" + name + ".png")).string()));
        return img;
    }
    void click(QPointF at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view.get(), &press);
    }
};

// The sign's card: white behind the dark text, centred over the pets.
bool signShows(const QImage& img) {
    const int y = int(std::round(560 * 0.64) - 32 * OnboardingStage::unit - 28);
    int white = 0;
    for (int x = 130; x < 250; ++x)
        white += img.pixelColor(x, y).lightness() > 250;
    return white > 20;
}

TEST(OnboardingStageQt, AnimatesOnlyWhileShown) {
    Stage s;
    EXPECT_FALSE(s.view->animating());
    s.view->show();
    pump(20);
    EXPECT_TRUE(s.view->animating());
    const int before = s.view->framesDrawn();
    for (int i = 0; i < 10; ++i) {
        s.now += 1.0 / 30;
        pump(34);
    }
    EXPECT_GE(s.view->framesDrawn() - before, 5);
    EXPECT_LE(s.view->framesDrawn() - before, 14) << "at most 30 frames a second";
    s.view->hide();
    pump(20);
    EXPECT_FALSE(s.view->animating());
    const int hidden = s.view->framesDrawn();
    pump(200);
    EXPECT_EQ(s.view->framesDrawn(), hidden);
    // Reduced motion: a still picture, nothing steps.
    s.reduce = true;
    const auto stepped = s.view->model().last();
    s.view->show();
    s.now += 1;
    pump(100);
    EXPECT_FALSE(s.view->animating());
    EXPECT_EQ(s.view->model().last(), stepped);
    EXPECT_TRUE(signShows(s.shot("still-character")));
}

TEST(OnboardingStageQt, TheSignGoesWithTheFirstHitPet) {
    Stage s;
    s.view->show();
    pump(50);
    QImage first = s.shot("character-sign");
    EXPECT_TRUE(signShows(first));
    // Trixa sleeps at her spot; a click on her paws.
    double x = 0;
    for (const auto& a : s.view->model().actors())
        if (a.pet.id == "trixa")
            x = a.x;
    ASSERT_GT(x, 0);
    s.click({x, std::round(560 * 0.64) - 20});
    EXPECT_TRUE(s.view->model().clicked());
    s.now += 0.5;
    pump(450);
    QImage after = s.shot("character-hit");
    EXPECT_FALSE(signShows(after));
    // The floor band in the brand's floor colour, the flap at the right.
    EXPECT_EQ(after.pixelColor(5, 400).rgb(), Brand::color(Brand::floor).rgb());
}

TEST(OnboardingStageQt, BubblesPaintedWithTheirTailAndText) {
    qtApp();
    QtBubbleArt art;
    struct Case {
        const char* name;
        BubbleView view;
    };
    BubbleView hello;
    hello.title = "Hallo, ich bin Nelo!";
    hello.text = IntroWords::describe(Personality{0.2, 0.1, 0.9, 0.1, 0.6});
    BubbleView tip;
    tip.title = "Tipp";
    tip.text = "Hier oben im Menü: Laserpointer, Leckerlis, Spielzeug, Foto und alles andere.";
    tip.pointsUp = true;
    BubbleView pushed = hello;
    pushed.tipOffset = -500;
    for (const auto& c : std::vector<Case>{{"hello", hello}, {"tip-up", tip}, {"pushed", pushed}}) {
        auto m = art.measure(c.view.title, c.view.text);
        Size size = BubbleView::fittingSize(m);
        EXPECT_GE(size.width, 60) << c.name;
        EXPECT_LE(size.width, 270) << c.name;
        auto img = art.render(c.view, size);
        ASSERT_TRUE(img) << c.name;
        ASSERT_EQ(img->width, int(std::ceil(size.width)));
        QImage q(reinterpret_cast<const uchar*>(img->argb.data()), img->width, img->height, img->width * 4,
                 QImage::Format_ARGB32_Premultiplied);
        if (auto dir = testShotsFolder("onboarding"))
            q.save(QString::fromStdString((*dir / ("bubble-" + std::string(c.name) + ".png")).string()));
        auto parts = c.view.parts(size, m);
        // Corners outside the rounded body stay clear; inside the body is cream.
        EXPECT_EQ(qAlpha(q.pixel(0, 0)), 0) << c.name;
        QColor inside = q.pixelColor(int(parts.body.maxX()) - 5, int(parts.body.midY()));
        EXPECT_GT(inside.lightness(), 240) << c.name;
        EXPECT_GT(inside.alpha(), 240) << c.name;
        // The tail's point is drawn at its end of the picture, and the outline where it meets the
        // body is hidden by cream.
        const int tipY = c.view.pointsUp ? 2 : img->height - 3;
        EXPECT_GT(qAlpha(q.pixel(int(parts.tail[1].x), tipY)), 100) << c.name;
        EXPECT_GT(q.pixelColor(int(parts.tipX), int(parts.cover.midY())).lightness(), 230) << c.name;
        // Far from the tail, the same row is clear.
        const int far = parts.tipX < size.width / 2 ? img->width - 6 : 5;
        EXPECT_EQ(qAlpha(q.pixel(far, tipY)), 0) << c.name;
        if (std::string(c.name) == "pushed") {
            EXPECT_EQ(parts.tipX, 16);
        }
    }
}

} // namespace
} // namespace px::test
