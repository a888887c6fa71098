// What the status panel costs while it is open: the panel window of the program on a private Xvfb
// (1280 x 800), with the three default cats, one of them hungry (its chip pulses and its sprite
// moves), bowls, fountain and litter box on the tiles, refreshed once a second as in the program.
// Measured: the CPU time of this process and of the X server, over the same span, with the panel
// closed, open, open with reduced motion, and open while the pets are away (the walking scene).
//
// Target: at most 2 % of one core while open; nothing while closed.
//
//   bench_panel [--seconds N]   each part lasts N seconds (default 10)
#include "app/core/AppSettings.h"
#include "app/menu/PanelHousehold.h"
#include "app/menu/StatusPanelController.h"
#include "app/menu/ui/StatusPanelWindow.h"
#include "kit/model/CatProfile.h"
#include "platform/fake/MemoryDefaults.h"
#include "platform/qt/QtMainQueue.h"
#include "tests/x11/ProgramDesktop.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

using namespace px;
using Clock = std::chrono::steady_clock;

namespace {

class BenchHousehold final : public PanelHousehold {
  public:
    bool isAway = false;
    std::optional<double> bowlLevel(PropKind bowl) const override {
        return bowl == PropKind::bowl ? std::optional(0.2) : std::nullopt;
    }
    std::optional<bool> fountainOn() const override { return true; }
    double fountainDirt() const override { return 0.4; }
    std::optional<double> litterDirt() const override { return 0.7; }
    bool hasProps() const override { return true; }
    bool away() const override { return isAway; }
    std::optional<double> awayUntil() const override {
        if (!isAway)
            return std::nullopt;
        return double(std::time(nullptr)) + 20 * 60;
    }
};

double ownCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs the event loop for `seconds`.
void run(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--seconds N]\n", argv[0]);
            return 2;
        }
    }
    test::XvfbServer server("1280x800x24");
    if (server.display().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("PX_REDUCE_MOTION");
    QApplication app(argc, argv);

    QtMainQueue queue;
    MemoryDefaults defaults;
    AppSettings settings(defaults, queue);
    BenchHousehold home;
    std::vector<PanelPet> pets;
    for (const auto& p : settings->cats) {
        PanelPet pet;
        pet.id = p.id;
        pet.energy = 0.8;
        pets.push_back(pet);
    }
    if (!pets.empty())
        pets.front().hunger = 0.9; // "Hunger!": urgent
    StatusPanelController panel{{
        .queue = queue,
        .now = [] { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); },
        .sources = {.settings = [&]() -> const SettingsValues& { return settings.values(); },
                    .pets = [&] { return pets; },
                    .household = &home},
        .actions = {.settings = settings, .household = home, .pets = [] { return std::vector<Cat*>{}; }},
        .makeWindow =
            [](StatusPanelController& c) {
                return std::make_unique<StatusPanelWindow>(c, [] { return std::optional<QRect>(); });
            },
    }};
    // Built once and shown once, so that the first paint's sprites are not counted.
    panel.open();
    run(1.5);
    panel.close();
    run(0.5);

    const pid_t xPid = server.pid();
    auto part = [&](const char* name, const std::function<void()>& setUp, bool open) {
        setUp();
        if (open)
            panel.open();
        run(0.5);
        const double own0 = ownCpu(), x0 = test::processCpuSeconds(xPid);
        const auto start = Clock::now();
        run(seconds);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double own = 100 * (ownCpu() - own0) / wall,
                     x = 100 * (test::processCpuSeconds(xPid) - x0) / wall;
        const double target = open ? 2.0 : 0.1;
        std::printf("%-34s %5.2f %% of a core (target %.1f %%, %s), X server %5.2f %%\n", name, own, target,
                    own <= target ? "met" : "MISSED", x);
        std::fflush(stdout);
        panel.close();
    };
    part(
        "closed", [] {}, false);
    part(
        "open, a hungry pet pulsing", [] {}, true);
    part(
        "open, reduced motion", [] { ::setenv("PX_REDUCE_MOTION", "1", 1); }, true);
    part(
        "open, away (pets walking out)",
        [&] {
            ::unsetenv("PX_REDUCE_MOTION");
            home.isAway = true;
        },
        true);
    return 0;
}
