/*
 * Checks how a dog gets its breed and how the breed gets its pictures. A breed key is picked from
 * the pet's id, sample or wish, and that key selects strips in a resource folder and a user
 * folder, which are merged into one cached set. Kinds without a strip borrow frames from others,
 * and a breed without usable art falls back to the generated animal. The fixture's tests write
 * their own PNG strips and tell them apart by frame count. Because sets are cached, the cache is
 * emptied around each of them.
 */
#include "kit/sprites/Dogs.h"
#include "kit/sprites/SpriteFactory.h"

#include "tests/common/SpriteRoots.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

using namespace px;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A strip of `frames` frames of 32 x 32, frame i with its own colour `shade`/i.
PixelCanvas strip(int frames, std::uint8_t shade) {
    // The red value marks the strip and the green value the frame, so frame 2 has green 60. The
    // product has to fit a byte, so strips should stay at nine frames or fewer: frame 8 gives 240,
    // while frame 9 would wrap to 14.
    PixelCanvas c(frames * 32, 32);
    for (int i = 0; i < frames; ++i)
        for (int y = 8; y < 30; ++y)
            for (int x = 4; x < 28; ++x)
                c.set(i * 32 + x, y, RGBA{shade, std::uint8_t(30 * i), 90, 255});
    return c;
}

// Breed art in a resource root and a user root of the test's own; restored afterwards.
class DogArt : public px::test::SpriteRoots {
  protected:
    void SetUp() override {
        SpriteRoots::SetUp();
        // Drops sets cached by an earlier test, which would otherwise answer in place of the
        // folders this test fills.
        Dogs::forgetSprites();
    }
    void TearDown() override {
        // Leaves no set behind that was built from this test's folders.
        Dogs::forgetSprites();
        SpriteRoots::TearDown();
    }
    // Replaces a strip of the same kind if there is one. ASSERT needs a void function and only
    // leaves this helper, so the calling test runs on after a failed write.
    static void put(const fs::path& folder, const std::string& kind, const PixelCanvas& c) {
        fs::create_directories(folder);
        ASSERT_TRUE(c.writePNG(folder / (kind + ".png")));
    }
};

// The id "dog-1" is no breed key, so the breed passed in decides.
CatProfile dogOf(const std::string& breed) {
    return Dogs::profile("dog-1", "Rex", std::nullopt, breed, std::nullopt);
}

} // namespace

TEST(Dogs, BreedComesFromTheIdThenTheSampleThenTheWishElseFromAHash) {
    struct Case {
        std::string id;
        std::optional<std::string> sample, wanted;
        std::string want;
    };
    // A key must match exactly to count at any stage, so path-like text and other letter case fall
    // through to the next one. The hash modulo 3 then picks balu for 0, frieda for 1 and milo for
    // 2, so an unknown pet still gets a built-in breed.
    const Case cases[] = {
        {"frieda", "balu", "milo", "frieda"},
        {"dog-17", std::nullopt, "milo", "milo"},
        {"dog-17", "balu", "milo", "balu"},
        {"dog-17", "Balu", "MILO", "frieda"}, // keys are case-sensitive: the hash of "dog-17" decides
        {"Frieda", std::nullopt, std::nullopt, "balu"},
        {"a", std::nullopt, std::nullopt, "frieda"}, // 97 mod 3 = 1
        {"", std::nullopt, std::nullopt, "balu"},
        // The hash runs over Unicode scalars: U+00E4 is 228, 228 mod 3 = 0. Its two UTF-8 bytes
        // would give milo.
        {"\xC3\xA4", std::nullopt, std::nullopt, "balu"},
        {"../milo", std::nullopt, "../../etc", "balu"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dogs::spriteKey(c.id, c.sample, c.wanted), c.want) << c.id;

    EXPECT_EQ(Dogs::breed(std::string("milo"))->title, "Border Collie");
    EXPECT_EQ(Dogs::breed(std::string("Milo")), std::nullopt);
    EXPECT_EQ(Dogs::breed(std::nullopt), std::nullopt);
}

TEST(Dogs, ProfileFromTheServicesPetRecord) {
    // An empty record leaves only the id: "a" hashes to 97, and 97 mod 3 = 1 selects frieda. Name,
    // looks and personality are then filled from defaults.
    auto empty = Dogs::profile(json::object(), "a");
    const DogBreed frieda = *Dogs::breed(std::string("frieda"));
    EXPECT_EQ(empty, (CatProfile{"a", "Hund", true, frieda.appearance, frieda.personality, "dog", "frieda"}));
    EXPECT_TRUE(empty.isDog());

    // A personality of the wrong type is ignored; the name, the sample and the wish are read.
    auto odd = Dogs::profile(
        json{{"name", "Bello"}, {"profile", {{"sprite", "milo"}, {"personality", "wild"}}}}, "dog-17");
    const DogBreed milo = *Dogs::breed(std::string("milo"));
    EXPECT_EQ(odd.name, "Bello");
    EXPECT_EQ(odd.sprite, "milo");
    EXPECT_EQ(odd.appearance, milo.appearance);
    EXPECT_EQ(odd.personality, milo.personality);

    // Five different values, so a trait read into the wrong place would show.
    Personality own{0.1, 0.2, 0.3, 0.4, 0.5};
    // The sample sits at the top level of the record and the wish inside "profile"; both are given
    // here to show which one wins.
    auto full = Dogs::profile(json{{"name", 7},
                                   {"sample", "balu"},
                                   {"profile", {{"sprite", "milo"}, {"personality", toJson(own)}}}},
                              "dog-17");
    EXPECT_EQ(full.name, "Hund") << "a name that is no string";
    EXPECT_EQ(full.sprite, "balu") << "the sample goes before the wish";
    EXPECT_EQ(full.personality, own);

    // A personality with a missing trait does not decode.
    auto partial = Dogs::profile(json{{"profile", {{"personality", {{"activity", 1}}}}}}, "balu");
    // The breed's personality is taken whole; the one trait that was given is not merged into it.
    EXPECT_EQ(partial.personality, Dogs::breed(std::string("balu"))->personality);
}

TEST_F(DogArt, ABreedWithIdleAndWalkFillsTheRestFromTheSubstitutes) {
    // The lengths differ, 2 frames against 4, so a borrowed animation shows which strip it came
    // from.
    put(resourceRoot / "balu", "idle", strip(2, 10));
    put(resourceRoot / "balu", "walk", strip(4, 20));
    auto set = Dogs::sprites("balu");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->anims().size(), anim::kindCount);
    // Only kinds with a strip of their own count as custom; the filled-in ones do not, although
    // the set has an entry for each kind.
    EXPECT_EQ(set->customKinds(), (std::set<AnimKind>{AnimKind::idle, AnimKind::walk}));

    const auto& walk = (*set)[AnimKind::walk].frames;
    const auto& idle = (*set)[AnimKind::idle].frames;
    ASSERT_EQ(walk.size(), 4u);
    ASSERT_EQ(idle.size(), 2u);
    for (AnimKind k : {AnimKind::run, AnimKind::sniff, AnimKind::carry, AnimKind::climb})
        EXPECT_EQ(set->anims().at(k).frames, walk) << anim::toString(k);
    // knead stands in for loaf, which this breed lacks; a kind whose stand-in is missing, or that
    // has none, shows the idle frames, never frames filled in for another kind.
    for (AnimKind k : {AnimKind::knead, AnimKind::loaf, AnimKind::lookAround, AnimKind::shake, AnimKind::hang,
                       AnimKind::wag, AnimKind::eat})
        EXPECT_EQ(set->anims().at(k).frames, idle) << anim::toString(k);
    // Looping belongs to the kind being played, not to the strip it borrows: shake plays once on
    // idle's frames.
    EXPECT_FALSE(set->anims().at(AnimKind::shake).loops);
    EXPECT_TRUE(set->anims().at(AnimKind::run).loops);

    EXPECT_EQ(Dogs::sprites("balu"), set) << "shared from the cache";
    // The factory hands out the very set in the cache, not an equal copy.
    EXPECT_EQ(SpriteFactory::build(dogOf("balu"), true), set);
}

TEST_F(DogArt, TheUsersFolderReplacesStripsKindByKind) {
    put(resourceRoot / "milo", "idle", strip(2, 10));
    put(resourceRoot / "milo", "walk", strip(4, 20));
    // Shorter than the shipped walk, so 3 frames prove the user's strip won while idle still comes
    // from the resources.
    put(userRoot / "milo", "walk", strip(3, 30));
    put(userRoot / "milo", "stretch", strip(5, 40));
    auto set = Dogs::sprites("milo");
    ASSERT_TRUE(set);
    EXPECT_EQ((*set)[AnimKind::idle].frames.size(), 2u);
    EXPECT_EQ((*set)[AnimKind::walk].frames.size(), 3u);
    EXPECT_EQ(set->anims().at(AnimKind::shake).frames, (*set)[AnimKind::stretch].frames);
    EXPECT_EQ(set->anims().at(AnimKind::arch).frames.size(), 5u);
}

TEST_F(DogArt, WithoutIdleThereIsNoSetAndNothingIsCached) {
    put(resourceRoot / "frieda", "walk", strip(4, 20));
    EXPECT_EQ(Dogs::sprites("frieda"), nullptr);
    // The cache is deliberately not emptied before the next lookup. Had the failure been
    // remembered, the new strip would stay unseen. It also shows that idle may come from the
    // user's folder alone.
    put(userRoot / "frieda", "idle", strip(1, 10));
    auto set = Dogs::sprites("frieda");
    ASSERT_TRUE(set) << "the disk is read again";
    EXPECT_EQ((*set)[AnimKind::idle].frames.size(), 1u);
}

TEST_F(DogArt, ChangedStripsShowOnlyAfterForgetting) {
    put(resourceRoot / "balu", "idle", strip(2, 10));
    auto before = Dogs::sprites("balu");
    put(resourceRoot / "balu", "idle", strip(3, 10));
    // Still the old set with 2 frames, though the file on disk now has 3. Code that changes art
    // has to call forgetSprites for it to show.
    EXPECT_EQ(Dogs::sprites("balu"), before);
    Dogs::forgetSprites();
    auto after = Dogs::sprites("balu");
    ASSERT_TRUE(after);
    EXPECT_EQ((*after)[AnimKind::idle].frames.size(), 3u);
}

TEST_F(DogArt, OnlyBuiltInBreedsSelectArt) {
    // Art lying in folders that a key from outside could name is never read for a dog.
    put(resourceRoot / "rex", "idle", strip(2, 10));
    // Real art for a valid breed, so the lookups of "Balu" and "../Sprites/balu" fail because of
    // the key and not for lack of a file.
    put(resourceRoot / "balu", "idle", strip(2, 10));
    put(tmp.path / "res", "idle", strip(2, 10));
    EXPECT_EQ(Dogs::sprites("rex"), nullptr);
    EXPECT_EQ(Dogs::sprites("Balu"), nullptr);
    EXPECT_EQ(Dogs::sprites(".."), nullptr);
    EXPECT_EQ(Dogs::sprites("../Sprites/balu"), nullptr);

    CatProfile dog = dogOf("balu");
    // Set after the profile was made, so the choice of breed cannot correct it; the check has to
    // happen when the sprites are built.
    dog.sprite = "rex";
    auto set = SpriteFactory::build(dog, false);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->customKinds().empty()) << "generated, not the rex folder";
}

TEST_F(DogArt, ADogWithoutArtIsDrawnLikeACatInItsBreedsColours) {
    // No strips are written in this test, so each breed takes the fallback.
    for (const auto& breed : Dogs::breeds()) {
        CatProfile dog = Dogs::profile("dog-1", "Rex", std::nullopt, breed.key, std::nullopt);
        auto set = SpriteFactory::build(dog, true);
        ASSERT_TRUE(set);
        EXPECT_TRUE(set->customKinds().empty());
        EXPECT_EQ(set->anims().size(), anim::kindCount);

        // Exactly the generated animal of a cat with the breed's looks.
        CatProfile cat = dog;
        // Without species and sprite the same profile counts as a cat, while its appearance stays
        // that of the breed.
        cat.species.reset();
        cat.sprite.reset();
        auto asCat = SpriteFactory::build(cat, false);
        const auto& idle = (*set)[AnimKind::idle].frames;
        ASSERT_FALSE(idle.empty());
        // Compares pixels, since the two sets are built separately and need not share images.
        EXPECT_EQ(idle.front()->canvas(), (*asCat)[AnimKind::idle].frames.front()->canvas());
        // One pixel of the exact base colour is enough; shading may change the others.
        bool baseColourShown = false;
        for (auto px : idle.front()->canvas().pixels())
            baseColourShown |= px == RGBA::fromHex(breed.appearance.base);
        EXPECT_TRUE(baseColourShown) << breed.key;
    }
}
