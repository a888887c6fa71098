// What one custom sprite folder can cost at its limits: each case lays out a folder, then a child
// process builds the pet's sprite set from it (as the roster does when a pet appears) and reports
// its resident memory: the peak while building and what the finished set holds. A hostile folder
// is bounded by the frames a strip may yield and the pixels a folder may hold.
#include "kit/model/CatProfile.h"
#include "kit/sprites/SpriteFactory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A kB figure of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    return -1;
}

struct Cost {
    double peakMB = 0, heldMB = 0, seconds = 0;
    long frames = 0;
};

// Builds the set of pet `id` in a child process; memory is counted from the child's start.
Cost measure(const std::string& id) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::ofstream("/proc/self/clear_refs") << "5"; // restart the peak from here
        const long base = statusKb("VmRSS");
        px::CatProfile pet = px::CatProfile::defaults().front();
        pet.id = id;
        const auto start = std::chrono::steady_clock::now();
        auto set = px::SpriteFactory::build(pet, true);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        long frames = 0;
        for (auto kind : px::anim::allCases)
            frames += long((*set)[kind].frames.size());
        Cost c{(statusKb("VmHWM") - base) / 1024.0, (statusKb("VmRSS") - base) / 1024.0, seconds, frames};
        if (::write(fds[1], &c, sizeof c) != sizeof c)
            _exit(1);
        _exit(0);
    }
    ::close(fds[1]);
    Cost c;
    if (::read(fds[0], &c, sizeof c) != sizeof c)
        c = {};
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return c;
}

// A strip of `frames` square frames of `side` pixels, every pixel solid.
px::PixelCanvas strip(int frames, int side, int height = -1) {
    px::PixelCanvas c(frames * side, height < 0 ? side : height);
    c.fill(px::RGBA(180, 120, 60, 255));
    return c;
}

struct Folders {
    fs::path root;
    Folders() {
        char tmpl[] = "/tmp/px-bench-XXXXXX";
        root = ::mkdtemp(tmpl);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        px::SpriteFactory::bundledSpritesOverride() = root / "none";
        const fs::path sprites = root / "data" / "Purrmanorix" / "Sprites";
        auto put = [&](const std::string& id, const std::string& kind, const px::PixelCanvas& c) {
            fs::create_directories(sprites / id);
            (void)c.writePNG(sprites / id / (kind + ".png"));
        };
        const int most = px::SpriteFactory::maxStripFrames;
        // The shape of the old fault: one pixel high, a million columns.
        put("million", "walk", strip(1, 1'000'000, 1));
        // Every kind at the frame bound with 1-pixel frames: the most frame objects.
        for (auto kind : px::anim::allCases)
            put("manyFrames", std::string(px::anim::toString(kind)), strip(most, 1));
        // The whole pixel budget in one walk: climb and hang are made from it at full size too.
        put("budgetWalk", "walk", strip(most, 176));
        // The whole budget in one frame.
        put("oneBigFrame", "walk", strip(1, 2828));
        // The budget spread over every kind, at the frame bound each.
        for (auto kind : px::anim::allCases)
            put("budgetEverywhere", std::string(px::anim::toString(kind)), strip(most, 29));
        // Files that are no strips at all: a FIFO, a link to an endless device, sparse giants.
        const fs::path special = sprites / "specialFiles";
        fs::create_directories(special);
        ::mkfifo((special / "idle.png").c_str(), 0600);
        fs::create_symlink("/dev/zero", special / "walk.png");
        std::ofstream(special / "run.png").close();
        fs::resize_file(special / "run.png", 4ull << 30);
        std::ofstream(special / "sprite.json").close();
        fs::resize_file(special / "sprite.json", 10ull << 30);
    }
    ~Folders() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Folders& folders() {
    static Folders f;
    return f;
}

void hostileFolder(benchmark::State& state, const char* id) {
    folders();
    Cost c;
    for (auto _ : state)
        c = measure(id);
    state.counters["peak_MB"] = c.peakMB;
    state.counters["held_MB"] = c.heldMB;
    state.counters["build_s"] = c.seconds;
    state.counters["frames"] = double(c.frames);
}

BENCHMARK_CAPTURE(hostileFolder, million_by_one_walk, "million")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileFolder, every_kind_256_frames, "manyFrames")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileFolder, whole_budget_in_walk, "budgetWalk")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileFolder, whole_budget_one_frame, "oneBigFrame")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileFolder, budget_over_every_kind, "budgetEverywhere")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileFolder, fifo_dev_zero_sparse_giants, "specialFiles")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
