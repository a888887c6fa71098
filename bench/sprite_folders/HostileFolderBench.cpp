// What custom sprite folders can cost at their limits: each case lays out folders, then a child
// process builds the pets' sprite sets from them (as the roster does when pets appear), holds them
// all and reports its resident memory: the peak while building and what the finished sets hold.
// A hostile folder is bounded by the frames a strip may yield and the pixels a folder may hold;
// the folders of all pets together by the user's budget (SpriteFactory::maxUserPixels).
//
// Bound: 20 pets with hostile folders stay below 250 MB at the peak and 160 MB held. The budget
// holds about 130 MB of frames (32 Mpx at 4 bytes and a mask bit), and one strip being read adds
// at most its decoded picture and the frames cut from it (8 Mpx each, 64 MB).
// Measured (release build): one giant walk each, 62 MB peak; the budget spread over every kind of
// each of the 20 folders, 79 MB peak (before the shared budget: 1.97 GB for the first case).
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
#include <vector>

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

// Builds the sets of pets `ids` in a child process and holds them all; memory is counted from the
// child's start.
Cost measure(const std::vector<std::string>& ids) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::ofstream("/proc/self/clear_refs") << "5"; // restart the peak from here
        const long base = statusKb("VmRSS");
        px::CatProfile pet = px::CatProfile::defaults().front();
        const auto start = std::chrono::steady_clock::now();
        std::vector<px::SpriteSetPtr> sets;
        for (const auto& id : ids) {
            pet.id = id;
            sets.push_back(px::SpriteFactory::build(pet, true));
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        long frames = 0;
        for (const auto& set : sets)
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

constexpr int herd = 20;

std::vector<std::string> herdIds(const std::string& prefix) {
    std::vector<std::string> ids;
    for (int i = 0; i < herd; ++i)
        ids.push_back(prefix + std::to_string(i));
    return ids;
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
        // Twenty pets, each with a folder of its own at a folder's limit: one strip of 2828 x 2828
        // pixels (a 36 KB file), or the budget spread over every kind.
        for (int i = 0; i < herd; ++i) {
            put("herdWalk" + std::to_string(i), "walk", strip(1, 2828));
            for (auto kind : px::anim::allCases)
                put("herdEverywhere" + std::to_string(i), std::string(px::anim::toString(kind)),
                    strip(most, 29));
        }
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

void hostileFolders(benchmark::State& state, std::vector<std::string> ids) {
    folders();
    Cost c;
    for (auto _ : state)
        c = measure(ids);
    state.counters["peak_MB"] = c.peakMB;
    state.counters["held_MB"] = c.heldMB;
    state.counters["build_s"] = c.seconds;
    state.counters["frames"] = double(c.frames);
}

BENCHMARK_CAPTURE(hostileFolders, million_by_one_walk, std::vector<std::string>{"million"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileFolders, every_kind_256_frames, std::vector<std::string>{"manyFrames"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileFolders, whole_budget_in_walk, std::vector<std::string>{"budgetWalk"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileFolders, whole_budget_one_frame, std::vector<std::string>{"oneBigFrame"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileFolders, budget_over_every_kind, std::vector<std::string>{"budgetEverywhere"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileFolders, fifo_dev_zero_sparse_giants, std::vector<std::string>{"specialFiles"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(hostileFolders, twenty_pets_one_giant_walk_each, herdIds("herdWalk"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hostileFolders, twenty_pets_budget_over_every_kind, herdIds("herdEverywhere"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
