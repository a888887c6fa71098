// Taking a photo of a known desktop: which pets, what is drawn, and where the polaroid goes.
#include "PlanFixture.h"

#include "app/menu/PhotoStudio.h"
#include "app/world/Painter.h"
#include "kit/sprites/PixelCanvas.h"
#include "tests/common/TestShots.h"

#include <filesystem>

namespace px::test {
namespace {

struct PhotoStudioTest : PlanFixture {
    std::vector<std::string> calls;
    std::vector<std::string> notes;
    std::vector<std::string> captions;
    PixelImagePtr picture;
    bool saves = true;

    // The lambdas read the fixture when they run, not when the studio is built; that is why a test
    // can still set saves or add pets before snap().
    PhotoStudio studio{{
        .pets = [this] { return roster.pets(); },
        .random = random,
        .facts =
            [] {
                PhotoBooth::Facts f;
                f.scale = 3;
                f.hour = 12;
                f.appName = [](std::uint32_t w) -> std::optional<std::string> {
                    return w == 1 ? std::optional<std::string>("Firefox") : std::nullopt;
                };
                return f;
            },
        .scene =
            [this](const Rect& region, const std::vector<Cat*>& shot, const Cat& focus) {
                calls.push_back("scene " + std::to_string(shot.size()));
                // The 3 and 12 repeat the scale and hour given in facts and must be changed
                // together with them.
                return PhotoStudio::liveScene({*world, nullptr, nullptr, {}}, region, shot, focus, 3, 12);
            },
        .polaroid =
            [this](const PixelImage& p, const std::string& caption) {
                captions.push_back(caption);
                // Passes the scene on unframed, so picture holds the bare scene and its pixels can
                // be found from desktop coordinates.
                picture = std::make_shared<PixelImage>(p);
                return picture;
            },
        .save = [this](const PixelImage&) -> std::optional<std::filesystem::path> {
            calls.push_back("save");
            return saves ? std::optional<std::filesystem::path>("/photos/a.png") : std::nullopt;
        },
        .copy = [this](const PixelImage&) { calls.push_back("copy"); },
        .shutter = [this] { calls.push_back("shutter"); },
        .toast =
            [this](PixelImagePtr, std::optional<std::filesystem::path> file) {
                calls.push_back("toast " + (file ? file->string() : std::string("-")));
            },
        .beep = [this] { calls.push_back("beep"); },
        .note = [this](std::string_view n) { notes.emplace_back(n); },
    }};
};

TEST_F(PhotoStudioTest, APetAsleepOnAWindowIsPhotographedThere) {
    show({win(1, {300, 200, 600, 300})}); // its top at 500
    Cat& mia = pet(Support::platform(1), {600, 500});
    mia.anim = AnimKind::sleep;
    mia.place();
    // At x 1300 this pet is well outside the region, which ends at 825; "scene 1" below shows it
    // left out of the shot.
    Cat& far = pet(Support::floor(), {1300, 0});
    far.anim = AnimKind::idle;
    far.place();
    random.script({0.5, 0.5}); // the two scores: the sleeper wins
    studio.snap();

    EXPECT_EQ(calls, (std::vector<std::string>{"scene 1", "save", "copy", "shutter", "toast /photos/a.png"}));
    EXPECT_EQ(captions, std::vector<std::string>{"Mia schläft auf deinem Firefox-Fenster"});
    EXPECT_EQ(notes, std::vector<std::string>{"photo: Mia schläft auf deinem Firefox-Fenster"});
    ASSERT_TRUE(picture);
    // 450 x 186 points at 4/3 pixels a point make 600 x 248.
    ASSERT_EQ(picture->width, 600);
    ASSERT_EQ(picture->height, 248);
    // The region: 375...825 x 473...659 points, 4/3 pixels a point, y up from the bottom row.
    auto at = [&](double x, double y) {
        // Row 0 is the top of the image, so y is flipped. For (600, 520): column 225 * 4 / 3 =
        // 300; 47 * 4 / 3 is cut to 62, and the row is 248 - 1 - 62 = 185.
        return picture->pixel(int((x - 375) * 4 / 3), picture->height - 1 - int((y - 473) * 4 / 3));
    };
    EXPECT_EQ(at(400, 490), Painter::premultiplied(0.91, 0.91, 0.93, 1)); // the title bar under her
    EXPECT_EQ(at(600, 520), 0xffc87828u);                                 // Mia herself
    EXPECT_EQ(at(400, 640), Painter::premultiplied(0.96, 0.91, 0.83, 1)); // the midday wall

    if (auto dir = test::testShotsFolder()) {
        PixelCanvas canvas(picture->width, picture->height);
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x) {
                const std::uint32_t v = picture->pixel(x, y);
                // A pixel holds alpha in its top byte, then red, green and blue.
                canvas.set(x, y,
                           RGBA(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v),
                                std::uint8_t(v >> 24)));
            }
        ASSERT_TRUE(canvas.writePNG(*dir / "photo-known-desktop.png"));
    }
}

TEST_F(PhotoStudioTest, NoVisiblePetBeepsAndMakesNothing) {
    Cat& out = pet(Support::floor(), {300, 0});
    // One pet is ruled out by isOutside, the other by its hidden view. The beep as the sole entry
    // shows that not even a scene is built.
    out.isOutside = true;
    Cat& hidden = pet(Support::floor(), {600, 0});
    hidden.view().setHidden(true);
    studio.snap();
    EXPECT_EQ(calls, std::vector<std::string>{"beep"});
    EXPECT_TRUE(notes.empty());
}

TEST_F(PhotoStudioTest, AFailedSaveStillCopiesSoundsAndShows) {
    Cat& mia = pet(Support::floor(), {300, 0});
    mia.anim = AnimKind::loaf;
    mia.place();
    // Makes save return nullopt. The steps after it keep the order they have with a file, and the
    // toast gets nullopt, written as "-".
    saves = false;
    studio.snap();
    EXPECT_EQ(calls, (std::vector<std::string>{"scene 1", "save", "copy", "shutter", "toast -"}));
    EXPECT_EQ(captions, std::vector<std::string>{"Mia als Brotlaib"});
}

} // namespace
} // namespace px::test
