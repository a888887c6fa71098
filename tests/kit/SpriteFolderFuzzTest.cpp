// Random sprite folders for a few seconds: broken, huge-looking and special files, manifests
// mutated and nested, strip sizes around the frame limit. Reading never crashes or blocks, and
// what is read stays within the frame and pixel bounds of a folder.
#include "kit/core/JsonText.h"
#include "kit/sprites/SpriteFactory.h"

#include "tests/common/Fuzz.h"
#include "tests/common/SpriteRoots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sys/stat.h>

using namespace px;
namespace fs = std::filesystem;

namespace {

// Builds a random sprite folder each round, reads it through SpriteFactory and checks the bounds
// of the result. Every random choice draws from one generator, so the order of the pick calls
// decides what a seed produces.
class SpriteFolderFuzz : public px::test::SpriteRoots {
  protected:
    // Must stay declared before rng, which is initialised from it.
    const unsigned seed = test::fuzzSeed();
    std::mt19937 rng{seed};

    // Gives 0 to n - 1. n must be at least 1, because 0 would wrap around to the largest size.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }

    void writeBytes(const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    std::string manifest() {
        static const char* const texts[] = {
            R"({"frameWidth": 1})",
            R"({"frameWidth": 0})",
            R"({"frameWidth": -5})",
            R"({"frameWidth": 2147483647})",
            R"({"frameWidth": 4, "fps": {"walk": 0, "idle": 1e308}})",
            R"({"durations": {"walk": [0.1, -1, 1e999]}})",
            R"({"fps": {"walk": "fast"}})",
            R"({"frameWidth": 8.5})",
            "not json",
            "",
        };
        std::string text = texts[pick(std::size(texts))];
        // The arrays are maxDepth - 3 to maxDepth + 4 deep. The two objects around them add two
        // levels, so the nesting falls on both sides of the limit.
        if (pick(4) == 0) {
            const std::size_t depth = JsonText::maxDepth - 3 + pick(8);
            text = R"({"frameWidth": 3, "durations": {"idle": )" + std::string(depth, '[') + "0.1" +
                   std::string(depth, ']') + "}}";
        }
        // An empty text has no position to pick. A count that runs past the end is cut off by
        // erase.
        if (pick(3) == 0 && !text.empty())
            text.erase(pick(text.size()), 1 + pick(4));
        return text;
    }

    // A strip: its size near the frame bound, or broken bytes of one.
    void strip(const fs::path& file) {
        const std::size_t kind = pick(10);
        // Opening a pipe that has no writer blocks a plain read, so a careless reader would hang
        // here.
        if (kind == 0) {
            ::mkfifo(file.c_str(), 0600);
            return;
        }
        // This source never reaches an end, so reading until end of file would not finish.
        if (kind == 1) {
            fs::create_symlink("/dev/zero", file);
            return;
        }
        if (kind == 2) {
            fs::create_directory(file);
            return;
        }
        const int h = 1 + int(pick(6));
        // From three below the limit to two above it.
        const int frames = int(SpriteFactory::maxStripFrames) - 3 + int(pick(6));
        const int w = pick(2) ? frames * h : 1 + int(pick(64));
        PixelCanvas c(w, h);
        for (auto& p : c.pixels())
            p = RGBA(std::uint8_t(pick(256)), 0, 0, std::uint8_t(pick(256)));
        auto png = c.pngData();
        ASSERT_TRUE(png);
        std::string bytes(png->begin(), png->end());
        // Cuts off at least one byte and may leave none; kind 4 keeps the length and flips a
        // single bit.
        if (kind == 3)
            bytes.resize(pick(bytes.size()));
        else if (kind == 4)
            bytes[pick(bytes.size())] ^= char(1 << pick(8));
        writeBytes(file, bytes);
        // Grows the file to between 1 and 8 GiB with zeros after the intact PNG.
        if (kind == 5) // claims to be enormous
            fs::resize_file(file, 1ull << (30 + pick(4)));
    }
};

} // namespace

TEST_F(SpriteFolderFuzz, ReadingStaysBounded) {
    SCOPED_TRACE("PX_FUZZ_SEED=" + std::to_string(seed));
    const auto until = test::fuzzUntil();
    static const char* const kinds[] = {"idle", "walk", "climb", "hang", "run", "wag", "sleep"};
    int runs = 0;
    while (std::chrono::steady_clock::now() < until) {
        const fs::path folder = userRoot / "pet";
        // Also frees the names for the next round, as create_symlink throws on an existing one.
        // The link itself is removed, not its target.
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (pick(3) != 0) {
            if (pick(8) == 0)
                ::mkfifo((folder / "sprite.json").c_str(), 0600);
            else
                writeBytes(folder / "sprite.json", manifest());
        }
        for (const char* kind : kinds)
            if (pick(2) == 0)
                strip(folder / (std::string(kind) + ".png"));

        const auto custom = SpriteFactory::loadCustom("pet");
        std::uint64_t pixels = 0;
        for (const auto& [kind, anim] : custom) {
            EXPECT_GE(anim.frames.size(), 1u);
            EXPECT_LE(anim.frames.size(), std::size_t(SpriteFactory::maxStripFrames));
            for (const auto& f : anim.frames)
                pixels += std::uint64_t(f->width()) * std::uint64_t(f->height());
        }
        // The sum runs over all strips, so the bound holds for the folder as a whole.
        EXPECT_LE(pixels, SpriteFactory::maxFolderPixels);
        CatProfile pet = CatProfile::defaults().front();
        pet.id = "pet";
        const auto set = SpriteFactory::build(pet, true);
        // Holds even when nothing in the folder was usable.
        for (AnimKind kind : anim::allCases)
            EXPECT_FALSE((*set)[kind].frames.empty()) << anim::toString(kind);
        ++runs;
    }
    // Without a single round the checks above would pass unseen.
    EXPECT_GT(runs, 0);
}
