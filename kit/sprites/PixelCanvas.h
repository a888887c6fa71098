#pragma once
#include "kit/core/Error.h"
#include "kit/sprites/PixelImage.h"
#include "kit/sprites/RGBA.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace px {

// A bitmap of RGBA pixels, row-major from the top-left, y downwards. The size is fixed at creation;
// operations that change the size return a new canvas. A canvas is a value: copying it copies the
// pixels (share a std::shared_ptr<PixelCanvas> where several holders must see one canvas change).
class PixelCanvas {
  public:
    // Pictures from outside (custom strips, resource art) above this many pixels are refused before
    // anything is allocated for them.
    static constexpr std::uint64_t maxArtPixels = 16'000'000;

    // Codes of the errors of domain "PixelCanvas".
    static constexpr int errorEncoding = 1;   // "PNG encoding failed"
    static constexpr int errorUnreadable = 2; // no file to read
    static constexpr int errorTooLarge = 3;   // over the pixel budget
    static constexpr int errorBroken = 4;     // not a PNG, truncated or corrupt

    PixelCanvas() = default;
    // width x height transparent pixels. Negative sizes count as 0.
    PixelCanvas(int width, int height);
    // Uses the pixels as given; the caller passes exactly width * height of them (a wrong count is
    // resized with transparent pixels rather than leaving the canvas inconsistent).
    PixelCanvas(int width, int height, std::vector<RGBA> pixels);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<RGBA>& pixels() const { return pixels_; }
    std::vector<RGBA>& pixels() { return pixels_; }

    // Reads clear outside the canvas.
    RGBA at(int x, int y) const;
    RGBA operator()(int x, int y) const { return at(x, y); }
    // Writes outside the canvas are ignored.
    void set(int x, int y, RGBA c);
    bool inBounds(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    void fill(RGBA c);
    void clear();

    // Draws `src` with its top-left corner at (x, y): every source pixel whose alpha is not 0 replaces
    // the target pixel entirely (no blending); what falls outside is skipped.
    void blit(const PixelCanvas& src, int x, int y);

    PixelCanvas copy() const { return *this; }
    // Pixel (i, j) is this canvas's (x + i, y + j), clear where that lies outside.
    PixelCanvas cropped(int x, int y, int width, int height) const;
    // Same size; (x, y) moves to (x + dx, y + dy); vacated places are clear.
    PixelCanvas shifted(int dx, int dy) const;
    // Nearest neighbour: every pixel becomes an n x n block; n <= 0 gives a 0 x 0 canvas.
    PixelCanvas scaled(int n) const;
    // A quarter turn counter-clockwise as seen on screen: (x, y) goes to (y, width - 1 - x).
    PixelCanvas rotatedCCW() const;
    // Mirror image: (x, y) goes to (width - 1 - x, y).
    PixelCanvas flippedHorizontally() const;

    // One flag per pixel in the order of pixels(): true where alpha > 24.
    std::vector<bool> alphaMask() const;

    // A one-pixel outline of `c` around every shape: each transparent pixel with a visible direct
    // neighbour (no diagonals) inside the canvas is painted, all marks made before any painting.
    void addOutline(RGBA c);

    // ---- conversions to and from bitmaps of the window system

    // R, G, B, A bytes per pixel with the colour channels premultiplied (rounded half away from zero).
    std::vector<std::uint8_t> premultipliedRGBA() const;
    // The premultiplied pixels as 0xAARRGGBB words (see PixelImage).
    std::vector<std::uint32_t> premultipliedARGB32() const;
    // Straight (not premultiplied) 0xAARRGGBB words, e.g. QImage::Format_ARGB32.
    std::vector<std::uint32_t> straightARGB32() const;

    // The bitmap for views; null when the canvas is empty (no width or no height).
    PixelImagePtr makeImage() const;

    // Reads premultiplied bytes R, G, B, A (`stride` bytes per row): alpha 0 gives clear, otherwise
    // each colour channel is un-premultiplied and capped at 255. Absent for an empty size or a buffer
    // too small for it.
    static std::optional<PixelCanvas>
    fromPremultipliedRGBA(int width, int height, std::span<const std::uint8_t> bytes, std::size_t stride);
    // Reads premultiplied 0xAARRGGBB words (`strideWords` words per row), e.g. a QImage in
    // Format_ARGB32_Premultiplied or an X image of a 32-bit ARGB visual.
    static std::optional<PixelCanvas> fromPremultipliedARGB32(int width, int height,
                                                              std::span<const std::uint32_t> words,
                                                              std::size_t strideWords);
    static std::optional<PixelCanvas> fromImage(const PixelImage& image);

    // ---- PNG

    // The PNG file of the canvas; absent for an empty canvas or when encoding fails.
    std::optional<std::vector<std::uint8_t>> pngData() const;
    // Writes pngData() in one plain write. Fails with ("PixelCanvas", 1, "PNG encoding failed") when
    // there is nothing to write (and writes nothing then); a failed file write is passed on.
    Result<void> writePNG(const std::filesystem::path& path) const;

    // The largest PNG file read for a picture of `maxPixels` pixels: even 16 bits per channel stored
    // without compression fits.
    static constexpr std::uint64_t maxFileBytes(std::uint64_t maxPixels) {
        return 9 * maxPixels + (1u << 20);
    }

    // Decodes a PNG file or buffer. The header is checked first: a picture of more than `maxPixels`
    // pixels, a broken or truncated file all give an error, never a crash or a giant allocation.
    // Only a regular file of at most maxFileBytes(maxPixels) is read, opened without blocking.
    static Result<PixelCanvas> load(const std::filesystem::path& path,
                                    std::uint64_t maxPixels = maxArtPixels);
    static Result<PixelCanvas> decodePNG(std::span<const std::uint8_t> data,
                                         std::uint64_t maxPixels = maxArtPixels);

    bool operator==(const PixelCanvas&) const = default;

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<RGBA> pixels_;
};

} // namespace px
