/*
 * Implements pixel access and geometry, conversions to and from premultiplied bitmaps, and PNG
 * reading and writing through libpng's simplified interface. The canvas holds straight alpha, so
 * the rounding helpers at the top serve the paths that cross into or out of premultiplied form.
 * Both PNG readers obtain a header and pass it to finishRead, which checks the size before it
 * allocates pixels. Decoder and encoder alike round pixels through premultiplied form, so a saved
 * canvas reloads as it is shown. Index arithmetic relies on pixels_ holding exactly width_ times
 * height_ entries.
 */
#include "kit/sprites/PixelCanvas.h"

#include "kit/core/BoundedFile.h"

#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace px {

namespace {

// Both factors are widened before multiplying, so the product is not computed in int. A size such
// as 5 x 0 or -3 x 4 has no pixels.
std::size_t area(int width, int height) {
    return width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
}

std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) {
    // Opaque and clear pixels, nearly all of pixel art, need no arithmetic (the results are the same).
    if (a == 255)
        return c;
    if (a == 0)
        return 0;
    // For c = 200 and a = 128 this is 200 * 0.50196 = 100.39, stored as 100.
    return static_cast<std::uint8_t>(std::round(c * (a / 255.0)));
}

RGBA unpremultiply(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    // A clear pixel has lost its colour, and the scale below would divide by zero.
    if (a == 0)
        return RGBA::clear;
    const double k = 255.0 / a;
    auto channel = [k](std::uint8_t c) {
        // The round trip loses precision: 100 at alpha 128 gives 199.2, so an original 200 returns
        // as 199. The cap matters for input whose colour exceeds its alpha: 200 at alpha 100 gives
        // 510, which does not fit a byte.
        return static_cast<std::uint8_t>(std::min(std::round(c * k), 255.0));
    };
    return RGBA(channel(r), channel(g), channel(b), a);
}

// Whether `size` items hold `height` rows of `stride` items, the last row needing only `row` of
// them. False as well when that count does not fit in a size_t: a stride that large is no real
// image and must not wrap around to a small count.
bool holdsRows(std::size_t size, int height, std::size_t stride, std::size_t row) {
    // Height must be at least 1, which both callers check first, or the subtraction would wrap.
    // With 3 rows, a stride of 12 and a row of 8, the need is 2 * 12 + 8 = 32 items, not 36.
    std::size_t before = 0, needed = 0;
    return !__builtin_mul_overflow(stride, static_cast<std::size_t>(height) - 1, &before) &&
           !__builtin_add_overflow(before, row, &needed) && size >= needed;
}

// A straight pixel as it comes back from a premultiplied bitmap: the form every picture takes on its
// way to and from the window system.
RGBA throughPremultiplied(RGBA c) {
    // Opaque pixels survive the trip unchanged. Others may shift once by rounding, but a second
    // trip gives the same value again, because the scale back up never loses the premultiplied
    // byte.
    if (c.a == 255)
        return c;
    return unpremultiply(premultiply(c.r, c.a), premultiply(c.g, c.a), premultiply(c.b, c.a), c.a);
}

Error pngError(int code, const std::string& what, const char* detail) {
    std::string message = what;
    if (detail && *detail)
        message += std::string(": ") + detail;
    return Error{"PixelCanvas", code, message};
}

constexpr int codeUnreadable = PixelCanvas::errorUnreadable;
constexpr int codeTooLarge = PixelCanvas::errorTooLarge;
constexpr int codeBroken = PixelCanvas::errorBroken;

// The header has been read into `image` (or reading it failed). Checks the size against the budget and
// decodes the pixels. libpng's simplified interface keeps its setjmp/longjmp inside the library, so no
// frame of ours is ever jumped over.
Result<PixelCanvas> finishRead(png_image& image, int began, std::uint64_t maxPixels) {
    // Frees libpng's state on every return path, including the one after a failed header read. The
    // error texts copy image.message before this destructor runs.
    struct Release {
        png_image* image;
        ~Release() { png_image_free(image); }
    } release{&image};

    if (!began)
        return std::unexpected(pngError(codeBroken, "not a readable PNG", image.message));
    const std::uint64_t w = image.width, h = image.height;
    if (w == 0 || h == 0)
        return std::unexpected(pngError(codeBroken, "PNG has no pixels", nullptr));
    // The sides are tested before the product: with both at most INT32_MAX, w * h stays below 2^62
    // and cannot wrap. The same limit makes the casts to int at the end valid.
    if (w > static_cast<std::uint64_t>(INT32_MAX) || h > static_cast<std::uint64_t>(INT32_MAX) ||
        w * h > maxPixels)
        return std::unexpected(
            pngError(codeTooLarge,
                     "PNG too large: " + std::to_string(w) + " x " + std::to_string(h) + " pixels", nullptr));

    // libpng writes straight into the vector, which needs RGBA to be four bytes in the order r, g,
    // b, a. The stride of 0 in the call below means tightly packed rows.
    image.format = PNG_FORMAT_RGBA;
    std::vector<RGBA> pixels(static_cast<std::size_t>(w * h));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return std::unexpected(pngError(codeBroken, "broken PNG", image.message));
    for (auto& p : pixels)
        p = throughPremultiplied(p);
    return PixelCanvas(static_cast<int>(w), static_cast<int>(h), std::move(pixels));
}

} // namespace

// area() gets the unclamped sizes but returns 0 for a negative one, which agrees with the clamped
// members.
PixelCanvas::PixelCanvas(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(area(width, height)) {}

PixelCanvas::PixelCanvas(int width, int height, std::vector<RGBA> pixels)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(std::move(pixels)) {
    // Later code indexes by width_ and height_ without looking at the vector's length, so the two
    // must agree. Code that uses the mutable pixels() must not change that length either.
    pixels_.resize(area(width_, height_));
}

RGBA PixelCanvas::at(int x, int y) const {
    return inBounds(x, y) ? pixels_[static_cast<std::size_t>(y) * width_ + x] : RGBA::clear;
}

void PixelCanvas::set(int x, int y, RGBA c) {
    if (inBounds(x, y))
        pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
}

void PixelCanvas::fill(RGBA c) {
    std::fill(pixels_.begin(), pixels_.end(), c);
}

void PixelCanvas::clear() {
    fill(RGBA::clear);
}

void PixelCanvas::blit(const PixelCanvas& src, int x, int y) {
    for (int j = 0; j < src.height_; ++j) {
        // Computed in long long because an offset near the int limits plus j would overflow int.
        const long long ty = static_cast<long long>(y) + j;
        if (ty < 0 || ty >= height_)
            continue;
        for (int i = 0; i < src.width_; ++i) {
            const long long tx = static_cast<long long>(x) + i;
            if (tx < 0 || tx >= width_)
                continue;
            const RGBA p = src.pixels_[static_cast<std::size_t>(j) * src.width_ + i];
            if (p.a != 0)
                pixels_[static_cast<std::size_t>(ty) * width_ + static_cast<std::size_t>(tx)] = p;
        }
    }
}

PixelCanvas PixelCanvas::cropped(int x, int y, int width, int height) const {
    // The loops use the new canvas's own size, where negatives have become 0. Cropping 4 columns
    // from x = -2 leaves the first two clear and copies source columns 0 and 1 into the others.
    PixelCanvas out(width, height);
    for (int j = 0; j < out.height_; ++j)
        for (int i = 0; i < out.width_; ++i) {
            const long long sx = static_cast<long long>(x) + i, sy = static_cast<long long>(y) + j;
            if (sx >= 0 && sy >= 0 && sx < width_ && sy < height_)
                out.pixels_[static_cast<std::size_t>(j) * out.width_ + i] =
                    pixels_[static_cast<std::size_t>(sy) * width_ + static_cast<std::size_t>(sx)];
        }
    return out;
}

PixelCanvas PixelCanvas::shifted(int dx, int dy) const {
    PixelCanvas out(width_, height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // Pixels pushed over an edge are lost: dx = 1 leaves column 0 clear and drops the last
            // column.
            const long long tx = static_cast<long long>(x) + dx, ty = static_cast<long long>(y) + dy;
            if (tx >= 0 && ty >= 0 && tx < width_ && ty < height_)
                out.pixels_[static_cast<std::size_t>(ty) * width_ + static_cast<std::size_t>(tx)] =
                    pixels_[static_cast<std::size_t>(y) * width_ + x];
        }
    return out;
}

PixelCanvas PixelCanvas::scaled(int n) const {
    const long long w = static_cast<long long>(width_) * n, h = static_cast<long long>(height_) * n;
    // A size past the int range cannot be a canvas; give the empty one rather than overflow.
    if (n <= 0 || w > INT32_MAX || h > INT32_MAX)
        return PixelCanvas(0, 0);
    PixelCanvas out(static_cast<int>(w), static_cast<int>(h));
    // Integer division picks the source pixel: with n = 3, target columns 3, 4 and 5 all read
    // source column 1.
    for (int y = 0; y < out.height_; ++y)
        for (int x = 0; x < out.width_; ++x)
            out.pixels_[static_cast<std::size_t>(y) * out.width_ + x] =
                pixels_[static_cast<std::size_t>(y / n) * width_ + x / n];
    return out;
}

PixelCanvas PixelCanvas::rotatedCCW() const {
    // Width and height swap: a 4 x 2 canvas becomes 2 x 4, and its top right pixel (3, 0) lands at
    // (0, 0).
    PixelCanvas out(height_, width_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            out.set(y, width_ - 1 - x, pixels_[static_cast<std::size_t>(y) * width_ + x]);
    return out;
}

PixelCanvas PixelCanvas::flippedHorizontally() const {
    PixelCanvas out(width_, height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            out.pixels_[static_cast<std::size_t>(y) * width_ + (width_ - 1 - x)] =
                pixels_[static_cast<std::size_t>(y) * width_ + x];
    return out;
}

std::vector<bool> PixelCanvas::alphaMask() const {
    std::vector<bool> mask(pixels_.size());
    // Alpha 24 is still false and 25 is true, so faint pixels do not count here, although
    // addOutline treats any alpha above 0 as visible.
    for (std::size_t i = 0; i < pixels_.size(); ++i)
        mask[i] = pixels_[i].a > 24;
    return mask;
}

void PixelCanvas::addOutline(RGBA c) {
    // Positions are collected first because a pixel painted during the scan would count as a
    // visible neighbour of the next one, and the outline would spread to the right and downwards.
    std::vector<std::size_t> marked;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            if (at(x, y).a != 0)
                continue;
            // at() reads clear outside, so neighbours past the border never count.
            if (at(x - 1, y).a != 0 || at(x + 1, y).a != 0 || at(x, y - 1).a != 0 || at(x, y + 1).a != 0)
                marked.push_back(static_cast<std::size_t>(y) * width_ + x);
        }
    for (std::size_t i : marked)
        pixels_[i] = c;
}

std::vector<std::uint8_t> PixelCanvas::premultipliedRGBA() const {
    std::vector<std::uint8_t> bytes(pixels_.size() * 4);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const RGBA p = pixels_[i];
        bytes[i * 4 + 0] = premultiply(p.r, p.a);
        bytes[i * 4 + 1] = premultiply(p.g, p.a);
        bytes[i * 4 + 2] = premultiply(p.b, p.a);
        bytes[i * 4 + 3] = p.a;
    }
    return bytes;
}

std::uint32_t RGBA::premultipliedARGB32() const {
    // The casts come before the shifts because an alpha of 128 or more shifted by 24 would not fit
    // a signed int. Red 200 at alpha 128 gives 0x80640000.
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(premultiply(r, a)) << 16 |
           static_cast<std::uint32_t>(premultiply(g, a)) << 8 | premultiply(b, a);
}

std::vector<std::uint32_t> PixelCanvas::premultipliedARGB32() const {
    std::vector<std::uint32_t> words(pixels_.size());
    for (std::size_t i = 0; i < pixels_.size(); ++i)
        words[i] = pixels_[i].premultipliedARGB32();
    return words;
}

std::vector<std::uint32_t> PixelCanvas::straightARGB32() const {
    std::vector<std::uint32_t> words(pixels_.size());
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const RGBA p = pixels_[i];
        words[i] = static_cast<std::uint32_t>(p.a) << 24 | static_cast<std::uint32_t>(p.r) << 16 |
                   static_cast<std::uint32_t>(p.g) << 8 | p.b;
    }
    return words;
}

PixelImagePtr PixelCanvas::makeImage() const {
    if (pixels_.empty())
        return nullptr;
    // Filled while still mutable; the return converts it to a pointer to const, so holders cannot
    // change the shared pixels through it.
    auto image = std::make_shared<PixelImage>();
    image->width = width_;
    image->height = height_;
    image->argb = premultipliedARGB32();
    return image;
}

std::optional<PixelCanvas> PixelCanvas::fromPremultipliedRGBA(int width, int height,
                                                              std::span<const std::uint8_t> bytes,
                                                              std::size_t stride) {
    // The sign checks come first, since a negative width cast to size_t would become a huge
    // number.
    if (width <= 0 || height <= 0 || stride < static_cast<std::size_t>(width) * 4)
        return std::nullopt;
    if (!holdsRows(bytes.size(), height, stride, static_cast<std::size_t>(width) * 4))
        return std::nullopt;
    PixelCanvas out(width, height);
    for (int y = 0; y < height; ++y) {
        // Rows start at multiples of the stride, so padding after the last pixel of a row is never
        // read.
        const std::uint8_t* row = bytes.data() + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
            out.pixels_[static_cast<std::size_t>(y) * width + x] = unpremultiply(p[0], p[1], p[2], p[3]);
        }
    }
    return out;
}

std::optional<PixelCanvas> PixelCanvas::fromPremultipliedARGB32(int width, int height,
                                                                std::span<const std::uint32_t> words,
                                                                std::size_t strideWords) {
    if (width <= 0 || height <= 0 || strideWords < static_cast<std::size_t>(width))
        return std::nullopt;
    if (!holdsRows(words.size(), height, strideWords, static_cast<std::size_t>(width)))
        return std::nullopt;
    PixelCanvas out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t w = words[strideWords * static_cast<std::size_t>(y) + x];
            out.pixels_[static_cast<std::size_t>(y) * width + x] =
                unpremultiply(static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 8),
                              static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 24));
        }
    return out;
}

std::optional<PixelCanvas> PixelCanvas::fromImage(const PixelImage& image) {
    // Image rows have no padding, so the stride equals the width. A negative width turns into a
    // huge stride here, but the callee rejects the width itself before using it.
    return fromPremultipliedARGB32(image.width, image.height, image.argb,
                                   static_cast<std::size_t>(image.width));
}

std::optional<std::vector<std::uint8_t>> PixelCanvas::pngData() const {
    if (pixels_.empty())
        return std::nullopt;
    // PNG stores straight alpha; write what the premultiplied bitmap of the canvas shows, so a file
    // reads back exactly as the canvas looks on screen.
    std::vector<RGBA> straight(pixels_.size());
    for (std::size_t i = 0; i < pixels_.size(); ++i)
        straight[i] = throughPremultiplied(pixels_[i]);

    png_image image;
    // libpng expects a zeroed structure with the version set before any call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer this call only reports how many bytes the file needs.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, straight.data(), 0, nullptr) || size == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, straight.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    png_image_free(&image);
    // The second call stores the number of bytes really written in size, so the buffer is cut to
    // that.
    bytes.resize(size);
    return bytes;
}

Result<void> PixelCanvas::writePNG(const std::filesystem::path& path) const {
    // Encoding comes before the open because mode "wb" empties an existing file; a failed encoding
    // leaves that file as it was.
    auto data = pngData();
    if (!data)
        return fail("PixelCanvas", errorEncoding, "PNG encoding failed");
    // Takes the error number as an argument so that errno is read before building the message can
    // change it.
    auto writeFailed = [&path](int e) {
        return fail("POSIX", e, "cannot write " + path.string() + ": " + std::strerror(e));
    };
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return writeFailed(errno);
    if (std::fwrite(data->data(), 1, data->size(), file.get()) != data->size())
        return writeFailed(errno);
    // Closed by hand because buffered bytes may only reach the disk here, and a full disk would
    // otherwise go unnoticed. release() gives up ownership first, so the deleter does not close
    // the file a second time.
    if (std::fclose(file.release()) != 0)
        return writeFailed(errno);
    return {};
}

Result<PixelCanvas> PixelCanvas::load(const std::filesystem::path& path, std::uint64_t maxPixels) {
    auto fd = BoundedFile::open(path, maxFileBytes(maxPixels));
    if (!fd) {
        // Only the size refusal keeps its own code; every other failure to open counts as
        // unreadable.
        const int code = fd.error().code == BoundedFile::errorTooLarge ? codeTooLarge : codeUnreadable;
        return fail("PixelCanvas", code, "no image file to read: " + fd.error().message);
    }
    // On success the stream owns the descriptor and closes it. On failure the descriptor is still
    // ours, so the branch below closes it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(*fd, "rb"), &std::fclose);
    if (!file) {
        ::close(*fd);
        return fail("PixelCanvas", codeUnreadable, "no image file to read: " + path.string());
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    const int began = png_image_begin_read_from_stdio(&image, file.get());
    // The pixels are read from the stream during this call, so the file must stay open until it
    // returns.
    auto result = finishRead(image, began, maxPixels);
    if (!result)
        result.error().message += " (" + path.string() + ")";
    return result;
}

Result<PixelCanvas> PixelCanvas::decodePNG(std::span<const std::uint8_t> data, std::uint64_t maxPixels) {
    if (data.empty())
        return fail("PixelCanvas", codeBroken, "not a readable PNG: no data");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // libpng reads from the caller's buffer without copying it, so the data must stay valid until
    // finishRead is done.
    const int began = png_image_begin_read_from_memory(&image, data.data(), data.size());
    return finishRead(image, began, maxPixels);
}

} // namespace px
