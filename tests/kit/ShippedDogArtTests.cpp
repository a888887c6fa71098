/*
 * Checks the dog strips in the source tree from three sides: as sprite sets loaded through Dogs
 * and SpriteFactory, as plain files that must obey the loader's folder rules, and as the output of
 * DogStrips, which must match them pixel for pixel. The loader quietly replaces or trims art it
 * cannot use, so a bad strip would show up as odd animation and not as an error. Dogs keeps loaded
 * sets, so its sprites have to be forgotten whenever the folders behind them change.
 */
#include "kit/sprites/DogStrips.h"
#include "kit/sprites/Dogs.h"
#include "kit/sprites/Poses.h"
#include "kit/sprites/SpriteFactory.h"
#include "kit/sprites/SpriteManifest.h"

#include "tests/common/SpriteRoots.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace px;
namespace fs = std::filesystem;

namespace {

// The root is a macro the build has to define as a string, so the tests read the source tree's art
// and not an installed copy.
const fs::path shippedSprites = fs::path(PX_SOURCE_RESOURCES) / "Sprites";

// The breeds' art as the application ships it, with a user sprite folder of the test's own.
class ShippedDogArt : public px::test::SpriteRoots {
  protected:
    // The override is set after the base's SetUp, so nothing done there can undo it. Sets loaded
    // earlier from other folders are forgotten last.
    void SetUp() override {
        SpriteRoots::SetUp();
        SpriteFactory::bundledSpritesOverride() = shippedSprites;
        Dogs::forgetSprites();
    }
    // Sets that include this test's user strips must not be handed to the next test.
    void TearDown() override {
        Dogs::forgetSprites();
        SpriteRoots::TearDown();
    }
};

// The kinds no other kind stands in for: a breed's art must draw each of them itself.
std::vector<AnimKind> kindsWithoutStandIn() {
    // Follows the order of anim::allCases and keeps the kinds that have no entry among the
    // substitutes.
    std::vector<AnimKind> out;
    for (AnimKind k : anim::allCases)
        if (!Dogs::substitutes().contains(k))
            out.push_back(k);
    return out;
}

// Relies on topRow() reaching the height when no row of the frame has anything to show.
bool hasOpaquePixel(const SpriteFramePtr& f) {
    return f->topRow() < f->height();
}

} // namespace

TEST_F(ShippedDogArt, EveryBreedDrawsEveryKindWithoutStandInAtTheCatsBeat) {
    // Pins the number so that a new kind without a substitute is noticed here, and so that an
    // empty list cannot let the loops below pass without checking anything.
    ASSERT_EQ(kindsWithoutStandIn().size(), 14u);
    for (const DogBreed& breed : Dogs::breeds()) {
        SCOPED_TRACE(breed.key);
        const auto set = Dogs::sprites(breed.key);
        ASSERT_TRUE(set) << "no art shipped for " << breed.key;
        // Compares the two handles, not the pixels: the factory must return the very set that Dogs
        // holds for the breed.
        EXPECT_EQ(SpriteFactory::build(
                      Dogs::profile(breed.key, breed.name, std::nullopt, std::nullopt, std::nullopt), true),
                  set);
        for (AnimKind kind : kindsWithoutStandIn()) {
            SCOPED_TRACE(anim::toString(kind));
            // A custom kind came from a strip; the generated cat has none, so this rules out cat
            // frames filling a gap.
            EXPECT_TRUE(set->customKinds().contains(kind));
            const auto& a = set->anims().at(kind);
            const auto cat = Poses::frames(kind);
            // Has to stop the test on a mismatch, because the loop below indexes the dog's frames
            // by the cat's count.
            ASSERT_EQ(a.frames.size(), cat.size()) << "as many frames as the cat's";
            EXPECT_EQ(a.loops, anim::loops(kind));
            for (std::size_t i = 0; i < cat.size(); ++i) {
                EXPECT_NEAR(a.frames[i]->duration(), cat[i].duration, 1e-9) << "frame " << i;
                EXPECT_EQ(a.frames[i]->width(), SpriteFactory::frameSize);
                EXPECT_EQ(a.frames[i]->height(), SpriteFactory::frameSize);
                EXPECT_TRUE(hasOpaquePixel(a.frames[i])) << "frame " << i << " is empty";
            }
        }
    }
}

TEST_F(ShippedDogArt, DogOnlyKindsThatWouldLookWrongBorrowedHaveTheirOwnFrames) {
    // A wag needs a wagging tail, panting a tongue, carrying and catching an open mouth: frames of
    // their stand-ins would show none of it.
    const AnimKind own[] = {AnimKind::wag, AnimKind::pant,  AnimKind::sniff,    AnimKind::carry,
                            AnimKind::beg, AnimKind::shake, AnimKind::waitDoor, AnimKind::catchBall};
    // Each kind in the list must have a fallback, since its result is dereferenced below.
    for (const DogBreed& breed : Dogs::breeds()) {
        SCOPED_TRACE(breed.key);
        const auto set = Dogs::sprites(breed.key);
        ASSERT_TRUE(set);
        for (AnimKind kind : own) {
            SCOPED_TRACE(anim::toString(kind));
            EXPECT_TRUE(set->customKinds().contains(kind));
            const auto& a = set->anims().at(kind);
            ASSERT_GE(a.frames.size(), 2u);
            EXPECT_EQ(a.loops, anim::loops(kind));
            // Borrowed kinds share the frame objects of their fallback, so lists that differ mean
            // the breed brought frames of its own.
            EXPECT_NE(a.frames, set->anims().at(*anim::dogFallback(kind)).frames);
            for (const auto& f : a.frames) {
                // These kinds run at their default rate, so a differing duration for one of them
                // in "sprite.json" would fail here.
                EXPECT_NEAR(f->duration(), 1 / anim::defaultFPS(kind), 1e-9);
                EXPECT_TRUE(hasOpaquePixel(f));
            }
        }
    }
}

TEST_F(ShippedDogArt, StripsFollowTheFolderRules) {
    for (const DogBreed& breed : Dogs::breeds()) {
        const fs::path folder = shippedSprites / breed.key;
        SCOPED_TRACE(folder.string());
        // "sprite.json" reads, and names only kinds the folder has strips of.
        std::ifstream in(folder / "sprite.json");
        std::stringstream text;
        text << in.rdbuf();
        const auto manifest = SpriteManifest::parse(text.str());
        ASSERT_TRUE(manifest);
        // Without a frame width the loader cuts each strip into frames as wide as the strip is
        // high, which the division further down depends on.
        EXPECT_FALSE(manifest->frameWidth) << "frames are square";
        ASSERT_TRUE(manifest->durations);
        for (const auto& [raw, durations] : *manifest->durations) {
            // A misspelt kind in the manifest would time nothing and go unnoticed when loading.
            ASSERT_TRUE(anim::fromString(raw)) << raw;
            EXPECT_TRUE(fs::exists(folder / (raw + ".png"))) << raw;
        }
        int strips = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".png")
                continue;
            ++strips;
            const std::string raw = entry.path().stem().string();
            EXPECT_TRUE(anim::fromString(raw)) << "a file no kind reads: " << raw;
            const auto image = PixelCanvas::load(entry.path());
            ASSERT_TRUE(image) << raw;
            EXPECT_EQ(image->height(), SpriteFactory::frameSize) << raw;
            // The loader ignores leftover columns: a strip of 100 x 32 would load as 3 frames and
            // lose 4 columns without a word.
            EXPECT_EQ(image->width() % image->height(), 0) << raw << ": columns left over";
            const int frames = image->width() / image->height();
            // A strip with more frames than this is skipped by the loader, and other art would
            // show in its place.
            EXPECT_LE(frames, SpriteFactory::maxStripFrames) << raw;
            // A kind without an entry is allowed and runs at its default rate. A list that is too
            // short would also load, with the remaining frames falling back to the frame rate, so
            // the lengths have to agree exactly.
            if (auto d = manifest->durations->find(raw); d != manifest->durations->end()) {
                EXPECT_EQ(d->second.size(), std::size_t(frames)) << raw << ": a duration for every frame";
            }
        }
        EXPECT_GE(strips, 14);
    }
}

TEST_F(ShippedDogArt, TheBreedsAreDifferentAnimalsNotRecolouredOnes) {
    // Each breed has its own silhouette: no two breeds share the outline of a pose.
    std::vector<std::pair<std::string, SpriteSetPtr>> sets;
    for (const DogBreed& breed : Dogs::breeds())
        sets.emplace_back(breed.key, Dogs::sprites(breed.key));
    for (AnimKind kind : {AnimKind::idle, AnimKind::walk, AnimKind::loaf, AnimKind::sleep})
        for (std::size_t i = 0; i < sets.size(); ++i)
            for (std::size_t j = i + 1; j < sets.size(); ++j) {
                // Checked before both sets are dereferenced. Starting j at i + 1 compares each
                // pair of breeds once and no breed with itself.
                ASSERT_TRUE(sets[i].second && sets[j].second);
                // The mask holds the outline without the colours, so a breed that is merely
                // another one recoloured gives an equal mask and fails.
                EXPECT_NE((*sets[i].second)[kind].frames.front()->canvas().alphaMask(),
                          (*sets[j].second)[kind].frames.front()->canvas().alphaMask())
                    << sets[i].first << " and " << sets[j].first << " in " << anim::toString(kind);
            }
}

TEST_F(ShippedDogArt, ShippedStripsAreWhatTheDogRendererDraws) {
    // The strips are drawn by our own renderer and committed; after a change to it, scripts/dog-art
    // draws them anew. Stale art shows up here.
    for (const DogBreed& breed : Dogs::breeds()) {
        SCOPED_TRACE(breed.key);
        const auto drawn = DogStrips::draw(breed);
        for (const auto& strip : drawn) {
            // The file is named after the kind's text form, the same name the loader looks for.
            const fs::path file =
                shippedSprites / breed.key / (std::string(anim::toString(strip.kind)) + ".png");
            // A missing file ends the test at once, whereas a differing one is reported and the
            // remaining strips are still compared.
            const auto shipped = PixelCanvas::load(file);
            ASSERT_TRUE(shipped) << file << " is missing: run scripts/dog-art";
            EXPECT_TRUE(*shipped == strip.image)
                << file << " differs from the renderer's: run scripts/dog-art";
        }
        std::ifstream in(shippedSprites / breed.key / "sprite.json");
        std::stringstream text;
        text << in.rdbuf();
        const auto manifest = SpriteManifest::parse(text.str());
        ASSERT_TRUE(manifest);
        // Both sides are parsed manifests, so layout and blanks in the JSON file do not matter,
        // just its content.
        EXPECT_EQ(*manifest, DogStrips::manifest(drawn)) << "run scripts/dog-art";
    }
}

TEST_F(ShippedDogArt, AUsersStripReplacesOneKindAndKeepsTheRest) {
    // Taken before the user's folder exists. Holding this set keeps the shipped frames at hand for
    // the comparison after the sprites are forgotten.
    const auto shipped = Dogs::sprites("frieda");
    ASSERT_TRUE(shipped);

    PixelCanvas own(3 * 40, 40);
    for (int x = 0; x < own.width(); ++x)
        for (int y = 10; y < 38; ++y)
            own.set(x, y, RGBA{200, 30, std::uint8_t(x), 255});
    fs::create_directories(userRoot / "frieda");
    ASSERT_TRUE(own.writePNG(userRoot / "frieda" / "walk.png"));
    // The breed was already loaded above; without this the old set would come back and the user's
    // strip would not be seen.
    Dogs::forgetSprites();

    const auto set = Dogs::sprites("frieda");
    ASSERT_TRUE(set);
    const auto& walk = (*set)[AnimKind::walk].frames;
    ASSERT_EQ(walk.size(), 3u);
    EXPECT_EQ(walk[0]->canvas(), own.cropped(0, 0, 40, 40));
    EXPECT_NEAR(walk[0]->duration(), 1 / anim::defaultFPS(AnimKind::walk), 1e-9)
        << "the shipped folder's timing does not apply to the user's strip";
    // Kinds standing in for the walk now show the user's walk; every other kind stays shipped.
    EXPECT_EQ(set->anims().at(AnimKind::climb).frames, walk);
    for (AnimKind kind : anim::allCases) {
        if (kind == AnimKind::walk || kind == AnimKind::climb)
            continue;
        const auto& mine = set->anims().at(kind).frames;
        // The sprites were loaded anew in between, so frames are compared by their pixels and not
        // as objects.
        const auto& theirs = shipped->anims().at(kind).frames;
        ASSERT_EQ(mine.size(), theirs.size()) << anim::toString(kind);
        for (std::size_t i = 0; i < mine.size(); ++i)
            EXPECT_EQ(mine[i]->canvas(), theirs[i]->canvas()) << anim::toString(kind);
    }
    // The walk was a custom kind before, so replacing its strip neither adds a kind nor removes
    // one.
    EXPECT_EQ(set->customKinds(), shipped->customKinds());
}
