// What the onboarding stage costs while it animates: the stage column is stepped and painted
// frame by frame at 30 frames a second of stage time, offscreen, and the process's CPU time per
// frame is reported with the share of one core it makes at 30 frames a second.
//
//   bench_onboarding_stage [frames]
#include "app/onboarding/ui/Brand.h"
#include "app/onboarding/ui/OnboardingStage.h"
#include "kit/core/Random.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

using namespace px;

namespace {
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 900;
    double now = 1000;
    Random random(1);
    OnboardingStage stage({[&] { return now; }, [] { return false; }, 0}, random);
    stage.setAttribute(Qt::WA_DontShowOnScreen);
    stage.resize(380, 560);
    stage.show();
    // A display at one pixel a point, as the program's X11 desktop has it.
    QImage target(380, 560, QImage::Format_ARGB32_Premultiplied);
    struct Scene {
        const char* name;
        StageScene scene;
    };
    const std::vector<StagePet> pets{StagePet::nelo(), StagePet::trixa(), StagePet::wumbi(),
                                     StagePet::dogOf("balu")};
    double worst = 0;
    for (const Scene& s :
         {Scene{"welcome", {StageScene::Kind::welcome}}, Scene{"character", {StageScene::Kind::character}},
          Scene{"travel", {StageScene::Kind::travel}}, Scene{"home", {StageScene::Kind::home}}}) {
        stage.set(pets, s.scene, s.name);
        // The first frames build the sprites: not counted.
        for (int i = 0; i < 30; ++i) {
            now += 1.0 / 30;
            QPainter p(&target);
            stage.render(&p);
        }
        const double start = cpuSeconds();
        for (int i = 0; i < frames; ++i) {
            now += 1.0 / 30;
            QPainter p(&target);
            stage.render(&p);
        }
        const double perFrame = (cpuSeconds() - start) / frames;
        worst = std::max(worst, perFrame);
        std::printf("%-10s %.3f ms a frame, %.2f %% of a core at 30 frames a second\n", s.name,
                    perFrame * 1e3, perFrame * 30 * 100);
    }
    std::printf("worst: %.2f %% of a core (limit 3 %%)\n", worst * 30 * 100);
    return worst * 30 <= 0.03 ? 0 : 1;
}
