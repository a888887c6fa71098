/*
 * Checks a small RGBA canvas: reading and writing pixels, copying, cropping, turning and
 * outlining, and the ways in and out as premultiplied buffers, images and PNG files. Coordinates
 * outside the canvas are harmless throughout, and operations with an impossible size give an empty
 * canvas or no result. Pixels are held with straight alpha, but images and PNGs pass through
 * premultiplied values, so faint colours lose precision once and are stable afterwards. Loading
 * reports a code that separates unreadable, broken and oversized files.
 */
#include "kit/sprites/PixelCanvas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace px;

namespace {

// All three are opaque, so they come through premultiplying and PNG unchanged.
const RGBA A{255, 0, 0, 255}, B{0, 0, 255, 255}, C{0, 255, 0, 255};

PixelCanvas row(std::vector<RGBA> px) {
    // Read before the vector is moved from, as its size cannot be relied on afterwards.
    const int w = static_cast<int>(px.size());
    return PixelCanvas(w, 1, std::move(px));
}

int countColour(const PixelCanvas& c, RGBA colour) {
    return static_cast<int>(std::count(c.pixels().begin(), c.pixels().end(), colour));
}

// PX_TEST_DATA has to be defined by the build as the path of the test data folder.
std::filesystem::path fixture(const char* name) {
    return std::filesystem::path(PX_TEST_DATA) / "png" / name;
}

// Gives a test a folder of its own and removes it with its contents at the end of the scope, also
// when an ASSERT leaves the test early.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // mkdtemp writes the final name over the six X characters, so it needs a writable buffer
        // and not a string literal.
        std::string tmpl = (std::filesystem::temp_directory_path() / "pxcanvas-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

} // namespace

TEST(PixelCanvas, ReadsOutsideAreClearAndWritesOutsideAreIgnored) {
    PixelCanvas c(3, 2);
    c.fill(A);
    const auto before = c.pixels();
    // One step past each edge, then the ends of the int range, where computing an index before the
    // bounds check would overflow.
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT32_MIN, INT32_MAX}}) {
        EXPECT_EQ(c.at(x, y), RGBA::clear) << x << "," << y;
        c.set(x, y, B);
    }
    // Comparing the whole buffer catches a write that lands elsewhere: on a canvas 3 wide, an
    // unchecked (3, 0) has index 3, which is pixel (0, 1).
    EXPECT_EQ(c.pixels(), before);
    EXPECT_EQ(c.pixels().size(), 6u);
    c.set(2, 1, B);
    // Pixels are stored row by row from the top: (2, 1) is 1 * 3 + 2 = 5.
    EXPECT_EQ(c.pixels()[5], B);
    c.clear();
    EXPECT_EQ(countColour(c, RGBA::clear), 6);
}

TEST(PixelCanvas, BlitOverwritesWithoutBlendingAndClipsToTheTarget) {
    PixelCanvas target(3, 3);
    target.fill(A);
    // Row by row, this puts an alpha of 1 at (0, 0), a clear pixel beside it, B below, and at (1,
    // 1) a pixel with colour but alpha 0, which must be skipped like a clear one.
    PixelCanvas src(2, 2, {RGBA(9, 9, 9, 1), RGBA::clear, B, RGBA(1, 2, 3, 0)});
    target.blit(src, 0, 0);
    EXPECT_EQ(target.at(0, 0), RGBA(9, 9, 9, 1)); // alpha 1 replaces an opaque pixel entirely
    EXPECT_EQ(target.at(1, 0), A);                // alpha 0 leaves it untouched
    EXPECT_EQ(target.at(0, 1), B);
    EXPECT_EQ(target.at(1, 1), A);

    PixelCanvas solid(2, 2);
    solid.fill(C);
    target.fill(A);
    // The source covers x 2 to 3 and y -1 to 0, while the target ends at x 2 and starts at y 0.
    target.blit(solid, 2, -1); // only (2, 0) overlaps
    EXPECT_EQ(countColour(target, C), 1);
    EXPECT_EQ(target.at(2, 0), C);
    target.blit(solid, -5, 7);
    target.blit(solid, INT32_MAX, INT32_MAX); // far away: nothing, and no overflow
    EXPECT_EQ(countColour(target, C), 1);
}

TEST(PixelCanvas, CopyCropShift) {
    PixelCanvas c = row({A, B, C});
    PixelCanvas copy = c.copy();
    copy.set(0, 0, C);
    EXPECT_EQ(c.at(0, 0), A);

    // Takes x 1 to 3 and y -1 to 0. The upper row lies above the canvas and is clear; the lower
    // one gives B and C, then a clear pixel past the right edge. The crop keeps the size asked
    // for, even where there is nothing to copy.
    PixelCanvas crop = c.cropped(1, -1, 3, 2);
    ASSERT_EQ(crop.width(), 3);
    ASSERT_EQ(crop.height(), 2);
    EXPECT_EQ(crop.pixels(), (std::vector<RGBA>{RGBA::clear, RGBA::clear, RGBA::clear, B, C, RGBA::clear}));

    // The size stays the same: what moves past an edge is lost, and the space left behind is
    // clear. C falls off on the right here.
    EXPECT_EQ(c.shifted(1, 0).pixels(), (std::vector<RGBA>{RGBA::clear, A, B}));
    EXPECT_EQ(c.shifted(-2, 0).pixels(), (std::vector<RGBA>{C, RGBA::clear, RGBA::clear}));
    EXPECT_EQ(countColour(c.shifted(3, 0), RGBA::clear), 3);
    EXPECT_EQ(countColour(c.shifted(0, 1), RGBA::clear), 3);
}

TEST(PixelCanvas, ScaleRotateMirror) {
    PixelCanvas ab = row({A, B});
    // A factor of 1 must still give a separate canvas, so painting on the result leaves the source
    // alone.
    PixelCanvas same = ab.scaled(1);
    EXPECT_EQ(same, ab);
    same.set(0, 0, C);
    EXPECT_EQ(ab.at(0, 0), A);

    PixelCanvas big = ab.scaled(3);
    ASSERT_EQ(big.width(), 6);
    ASSERT_EQ(big.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(big.at(x, y), x < 3 ? A : B) << x << "," << y;
    EXPECT_EQ(ab.scaled(0).width(), 0);
    EXPECT_EQ(ab.scaled(0).height(), 0);
    EXPECT_TRUE(ab.scaled(0).pixels().empty());
    // Twice INT32_MAX does not fit an int, so the result is an empty canvas, as for a factor of 0.
    EXPECT_EQ(ab.scaled(INT32_MAX).width(), 0); // a size past the int range, not an overflow

    PixelCanvas turned = ab.rotatedCCW();
    ASSERT_EQ(turned.width(), 1);
    ASSERT_EQ(turned.height(), 2);
    EXPECT_EQ(turned.at(0, 0), B); // B on top of A
    EXPECT_EQ(turned.at(0, 1), A);
    // A 3 x 2 canvas: (x, y) goes to (y, 2 - x), and four turns give the original back.
    PixelCanvas wide(3, 2, {A, B, C, C, A, B});
    PixelCanvas w1 = wide.rotatedCCW();
    EXPECT_EQ(w1.width(), 2);
    EXPECT_EQ(w1.height(), 3);
    // The right column, C above B, becomes the top row; the left column, A above C, ends up at the
    // bottom.
    EXPECT_EQ(w1.pixels(), (std::vector<RGBA>{C, B, B, A, A, C}));
    EXPECT_EQ(w1.rotatedCCW().rotatedCCW().rotatedCCW(), wide);

    EXPECT_EQ(ab.flippedHorizontally().pixels(), (std::vector<RGBA>{B, A}));
    EXPECT_EQ(wide.flippedHorizontally().pixels(), (std::vector<RGBA>{C, B, A, B, A, C}));
}

TEST(PixelCanvas, AlphaMaskThreshold) {
    // The mask starts at an alpha of 25, and 24 is still outside. This differs from addOutline,
    // where an alpha of 1 already counts as solid.
    PixelCanvas c = row({RGBA(1, 1, 1, 0), RGBA(1, 1, 1, 24), RGBA(1, 1, 1, 25), RGBA(1, 1, 1, 255)});
    EXPECT_EQ(c.alphaMask(), (std::vector<bool>{false, false, true, true}));
}

TEST(PixelCanvas, OutlineCases) {
    // Half-transparent on purpose: the outline colour has to be found exactly as given, not
    // blended with what lies beneath.
    const RGBA ink{40, 28, 40, 200};
    struct Case {
        const char* name;
        int x, y;
        RGBA dot;
        // How many pixels get the ink: the four direct neighbours, less those outside the canvas.
        int outline;
    } cases[] = {
        {"middle", 2, 2, A, 4},
        {"left border", 0, 2, A, 3},
        {"corner", 0, 0, A, 2},
        {"alpha 1 is solid", 2, 2, RGBA(9, 9, 9, 1), 4},
        {"alpha 0 is not", 2, 2, RGBA(9, 9, 9, 0), 0},
    };
    for (const auto& c : cases) {
        PixelCanvas canvas(5, 5);
        canvas.set(c.x, c.y, c.dot);
        canvas.addOutline(ink);
        EXPECT_EQ(countColour(canvas, ink), c.outline) << c.name;
        EXPECT_EQ(canvas.at(c.x, c.y), c.dot) << c.name;
        // Only the dots in the middle have all four neighbours on the canvas, so the positions are
        // checked for them alone.
        if (c.outline == 4) {
            for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                EXPECT_EQ(canvas.at(c.x + dx, c.y + dy), ink) << c.name;
            EXPECT_EQ(canvas.at(c.x + 1, c.y + 1), RGBA::clear) << c.name << ": no diagonals";
        }
    }
    // Marks are made before painting, so the outline does not feed itself; the canvas keeps its size.
    PixelCanvas bar(5, 3);
    bar.set(1, 1, A);
    bar.set(2, 1, A);
    bar.addOutline(ink);
    EXPECT_EQ(bar.width(), 5);
    // Two pixels above, two below and one at each end. If the outline fed itself, ink would also
    // reach (4, 1) and (0, 0).
    EXPECT_EQ(countColour(bar, ink), 6);
    EXPECT_EQ(bar.at(4, 1), RGBA::clear);
    EXPECT_EQ(bar.at(0, 0), RGBA::clear);
    // A shape that fills the canvas has nowhere to put an outline.
    PixelCanvas full(2, 2);
    full.fill(A);
    full.addOutline(ink);
    EXPECT_EQ(countColour(full, A), 4);
    PixelCanvas empty(4, 4);
    empty.addOutline(ink);
    EXPECT_EQ(countColour(empty, RGBA::clear), 16);
}

TEST(PixelCanvas, PremultipliedRoundTripAndAlphaZeroIsClear) {
    PixelCanvas c = row({RGBA(255, 255, 255, 128)});
    // White at an alpha of 128 becomes 255 * 128 / 255 = 128 in each channel. Going back, 128 *
    // 255 / 128 gives 255 again, so nothing is lost here.
    EXPECT_EQ(c.premultipliedRGBA(), (std::vector<std::uint8_t>{128, 128, 128, 128}));
    auto image = c.makeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->argb, (std::vector<std::uint32_t>{0x80808080u}));
    auto back = PixelCanvas::fromImage(*image);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at(0, 0), RGBA(255, 255, 255, 128));

    // Colour bytes under alpha 0 mean nothing: they read as clear.
    std::vector<std::uint8_t> bytes{200, 100, 50, 0, 10, 20, 30, 255};
    // The last argument is the length of a row in bytes, here 2 pixels of 4 bytes.
    auto in = PixelCanvas::fromPremultipliedRGBA(2, 1, bytes, 8);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->at(0, 0), RGBA::clear);
    EXPECT_EQ(in->at(1, 0), RGBA(10, 20, 30, 255));
    // Bytes that claim more colour than alpha allows are capped at 255, not wrapped.
    auto capped = PixelCanvas::fromPremultipliedRGBA(1, 1, std::vector<std::uint8_t>{200, 10, 0, 100}, 4);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->at(0, 0), RGBA(255, 26, 0, 100)); // 10 * 2.55 = 25.5 rounds to 26

    // Straight words for painters that take straight alpha.
    EXPECT_EQ(row({RGBA(1, 2, 3, 4)}).straightARGB32(), (std::vector<std::uint32_t>{0x04010203u}));
    // Rows with padding; a buffer too small and an empty size give nothing.
    std::vector<std::uint32_t> words{0xFF0000FFu, 0xDEADBEEFu, 0x80800000u, 0u};
    auto padded = PixelCanvas::fromPremultipliedARGB32(1, 2, words, 2);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->pixels(), (std::vector<RGBA>{RGBA(0, 0, 255, 255), RGBA(255, 0, 0, 128)}));
    // Three rows of two words need six, and there are only four.
    EXPECT_FALSE(PixelCanvas::fromPremultipliedARGB32(2, 3, words, 2));
    EXPECT_FALSE(PixelCanvas::fromPremultipliedRGBA(0, 1, bytes, 0));
    EXPECT_FALSE(PixelCanvas::fromPremultipliedRGBA(2, 1, bytes, 4)); // stride shorter than a row
    // A stride so large that two rows of it wrap around to nothing is no image either.
    const std::size_t half = std::size_t(1) << (sizeof(std::size_t) * 8 - 1);
    EXPECT_FALSE(PixelCanvas::fromPremultipliedRGBA(1, 3, bytes, half));
    EXPECT_FALSE(PixelCanvas::fromPremultipliedARGB32(1, 3, words, half));
    EXPECT_FALSE(PixelCanvas(0, 3).makeImage());
}

TEST(PixelCanvas, PngRoundTripKeepsWhatTheScreenShows) {
    PixelCanvas c(3, 2,
                  {A, RGBA(255, 136, 0, 10), RGBA::clear, RGBA(12, 34, 56, 255), RGBA(255, 255, 255, 128),
                   RGBA(9, 9, 9, 1)});
    auto png = c.pngData();
    ASSERT_TRUE(png);
    auto back = PixelCanvas::decodePNG(*png);
    ASSERT_TRUE(back) << back.error().describe();
    ASSERT_EQ(back->width(), 3);
    ASSERT_EQ(back->height(), 2);
    // Opaque and clear pixels come back exactly; a faint one comes back as its premultiplied bitmap
    // shows it (136 * 10 / 255 = 5.33 -> 5 -> 5 * 25.5 = 127.5 -> 128).
    auto expected = c.pixels();
    expected[1] = RGBA(255, 128, 0, 10);
    // 9 * 1 / 255 rounds to 0, so the colour is gone while the alpha of 1 stays.
    expected[5] = RGBA(0, 0, 0, 1);
    EXPECT_EQ(back->pixels(), expected);
    // From then on the round trip is stable.
    auto again = PixelCanvas::decodePNG(*back->pngData());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *back);

    // Without any pixels there is no PNG, whether both sides are 0 or just one.
    EXPECT_FALSE(PixelCanvas(0, 0).pngData());
    EXPECT_FALSE(PixelCanvas(4, 0).pngData());
}

TEST(PixelCanvas, WritePngAndLoad) {
    TempDir dir;
    PixelCanvas c(2, 2, {A, B, C, RGBA::clear});
    auto file = dir.path / "out.png";
    ASSERT_TRUE(c.writePNG(file));
    auto loaded = PixelCanvas::load(file);
    ASSERT_TRUE(loaded) << loaded.error().describe();
    // Exact equality holds because the canvas has only opaque and clear pixels; a faint one could
    // change its colour on the way.
    EXPECT_EQ(*loaded, c);

    // Nothing to encode: the encoding error, and no file.
    auto none = dir.path / "none.png";
    auto r = PixelCanvas(0, 5).writePNG(none);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().domain, "PixelCanvas");
    EXPECT_EQ(r.error().code, 1);
    EXPECT_EQ(r.error().message, "PNG encoding failed");
    EXPECT_FALSE(std::filesystem::exists(none));

    // A failed write passes on the file system's error.
    auto bad = c.writePNG(dir.path / "missing" / "x.png");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().domain, "PixelCanvas");
    EXPECT_NE(bad.error().message.find("missing"), std::string::npos);
}

TEST(PixelCanvas, GoodFixtureDecodes) {
    auto c = PixelCanvas::load(fixture("good-3x2.png"));
    ASSERT_TRUE(c) << c.error().describe();
    ASSERT_EQ(c->width(), 3);
    ASSERT_EQ(c->height(), 2);
    EXPECT_EQ(c->at(0, 0), RGBA(255, 136, 0, 255));
    EXPECT_EQ(c->at(1, 0), RGBA(255, 255, 255, 128));
    EXPECT_EQ(c->at(2, 0), RGBA::clear); // colour bytes under alpha 0 are dropped
    EXPECT_EQ(c->at(0, 1), RGBA(0, 0, 255, 255));
    // Full red survives even an alpha of 1: 255 * 1 / 255 = 1, and 1 * 255 gives 255 back.
    EXPECT_EQ(c->at(1, 1), RGBA(255, 0, 0, 1));
    EXPECT_EQ(c->at(2, 1), RGBA::clear);
}

TEST(PixelCanvas, BrokenFilesLoadAsErrors) {
    struct Case {
        const char* file;
        int code;
    } cases[] = {
        {"truncated.png", PixelCanvas::errorBroken},
        {"bad-crc.png", PixelCanvas::errorBroken},
        {"bad-zlib.png", PixelCanvas::errorBroken},
        {"short-data.png", PixelCanvas::errorBroken},
        {"not-png.png", PixelCanvas::errorBroken},
        {"empty.png", PixelCanvas::errorBroken},
        {"signature-only.png", PixelCanvas::errorBroken},
        {"bad-header.png", PixelCanvas::errorBroken},
        {"huge-header.png", PixelCanvas::errorTooLarge},
        {"does-not-exist.png", PixelCanvas::errorUnreadable},
    };
    for (const auto& c : cases) {
        auto r = PixelCanvas::load(fixture(c.file));
        ASSERT_FALSE(r) << c.file;
        EXPECT_EQ(r.error().domain, "PixelCanvas") << c.file;
        EXPECT_EQ(r.error().code, c.code) << c.file << ": " << r.error().message;

        // The same bytes from memory.
        std::ifstream in(fixture(c.file), std::ios::binary);
        // The missing file yields no bytes at all, so decodePNG gets an empty buffer in that case.
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        auto m = PixelCanvas::decodePNG(bytes);
        ASSERT_FALSE(m) << c.file;
        // Memory has no unreadable file, so for the missing one only the failure itself is
        // compared and not the code.
        if (c.code != PixelCanvas::errorUnreadable) {
            EXPECT_EQ(m.error().code, c.code) << c.file << ": " << m.error().message;
        }
    }
    // A folder exists but is no file to read: load must return an error, whose code is left open
    // here.
    auto dir = PixelCanvas::load(std::filesystem::path(PX_TEST_DATA) / "png");
    EXPECT_FALSE(dir);
}

TEST(PixelCanvas, PixelBudgetIsCheckedBeforeDecoding) {
    PixelCanvas c(4, 4);
    c.fill(A);
    auto png = *c.pngData();
    // The budget counts pixels and includes its limit: 4 * 4 = 16 fits into 16 but not into 15.
    EXPECT_TRUE(PixelCanvas::decodePNG(png, 16));
    auto r = PixelCanvas::decodePNG(png, 15);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, PixelCanvas::errorTooLarge);
    // The message names the size found, so the reader learns why the image was turned down.
    EXPECT_NE(r.error().message.find("4 x 4"), std::string::npos);
}
