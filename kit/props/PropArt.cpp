/*
 * Finds the frames of a desktop item by name and keeps them for later lookups. On a miss frames()
 * starts with the picture drawn in code, lets a strip from the resources and then one from the
 * user's folder replace it, and falls back to a plain box. fromFolder() reads such a strip and its
 * width from the manifest, and cut() slices it. Results of any kind stay cached, so a new file or
 * a changed folder override shows up after forget().
 */
#include "kit/props/PropArt.h"

#include "kit/core/BoundedFile.h"
#include "kit/core/JsonText.h"
#include "kit/core/SafePath.h"
#include "kit/props/PropDrawing.h"
#include "kit/sprites/SpriteFactory.h"

#include <algorithm>

namespace px::PropArt {

namespace {

// The transparent comparison lets frames() search with a string_view without building a string
// first.
std::map<std::string, std::vector<SpriteFramePtr>, std::less<>>& cache() {
    static std::map<std::string, std::vector<SpriteFramePtr>, std::less<>> c;
    return c;
}

int readCount = 0;

constexpr double stripFrameSeconds = 0.15;
constexpr double placeholderSeconds = 0.2;

std::vector<SpriteFramePtr> fromFolder(const std::filesystem::path& folder, const std::string& name) {
    auto path = joinUnder(folder, name + ".png");
    if (!path)
        return {};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec))
        return {};
    // Counted before decoding, so a file that turns out to be no usable picture counts too;
    // reading "props.json" does not.
    ++readCount;
    auto strip = PixelCanvas::load(*path);
    if (!strip)
        return {};
    // Stays 0, meaning square frames, when the manifest is absent, rejected or silent about this
    // name. A listed width of zero or less rejects the strip, and the picture found before it
    // stays.
    int frameWidth = 0;
    if (auto bytes = BoundedFile::read(folder / "props.json", 1 << 20))
        if (auto widths = decodeFrameWidths(*bytes))
            if (auto it = widths->find(name); it != widths->end()) {
                if (it->second <= 0)
                    return {};
                frameWidth = it->second;
            }
    return cut(*strip, frameWidth);
}

} // namespace

std::optional<Folders>& foldersOverride() {
    static std::optional<Folders> f;
    return f;
}

Folders folders() {
    // An override replaces both folders at once; one it leaves empty is not filled from the sprite
    // roots.
    if (foldersOverride())
        return *foldersOverride();
    Folders f;
    if (auto root = SpriteFactory::bundledSpritesRoot())
        f.resources = *root / "props";
    if (auto root = SpriteFactory::userSpritesRoot())
        f.user = *root / "props";
    return f;
}

std::vector<SpriteFramePtr> cut(const PixelCanvas& strip, int frameWidth) {
    int fw = frameWidth > 0 ? frameWidth : strip.height();
    if (fw <= 0)
        return {};
    // A strip 70 wide and 16 high gives four square frames and drops the last 6 columns. A strip
    // narrower than one frame is still cut once.
    int count = std::max(1, strip.width() / fw);
    std::vector<SpriteFramePtr> out;
    for (int i = 0; i < count; ++i)
        if (auto f = SpriteFrame::make(strip.cropped(i * fw, 0, fw, strip.height()), stripFrameSeconds))
            out.push_back(std::move(f));
    return out;
}

std::optional<std::map<std::string, int>> decodeFrameWidths(std::string_view bytes) {
    auto parsed = JsonText::parse(bytes);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    std::map<std::string, int> out;
    for (const auto& [name, entry] : parsed->items()) {
        if (!entry.is_object())
            return std::nullopt;
        for (const auto& [key, value] : entry.items()) {
            // The integer test covers keys other than "frameWidth" as well, and one wrong value
            // rejects the whole file, so all its strips go back to square frames.
            if (!value.is_number_integer())
                return std::nullopt;
            if (key == "frameWidth") {
                auto v = value.get<std::int64_t>();
                out[name] = int(std::clamp<std::int64_t>(v, -1, 1 << 20));
            }
        }
    }
    return out;
}

SpriteFramePtr placeholder(std::string_view name) {
    int w = 28, h = 14;
    const char* colour = "#8FB0E0";
    if (name == "litter")
        w = 80, h = 18, colour = "#B9BEC8";
    else if (name == "fountain")
        w = 28, h = 26, colour = "#EEF2F6";
    else if (name == "ball")
        w = 8, h = 8, colour = "#952C39";
    else if (name == "cloud")
        w = 90, h = 70, colour = "#D8D0C4";
    // The extra pixel on each side is room for the outline, so an unknown name gets a 30 by 16
    // picture.
    PixelCanvas c(w + 2, h + 2);
    RGBA fill = RGBA::fromHex(colour);
    for (int y = 1; y <= h; ++y)
        for (int x = 1; x <= w; ++x)
            c.set(x, y, fill);
    c.addOutline(RGBA{0x28, 0x22, 0x2C, 255});
    return SpriteFrame::make(std::move(c), placeholderSeconds);
}

const std::vector<SpriteFramePtr>& frames(std::string_view name) {
    auto& c = cache();
    if (auto it = c.find(name); it != c.end())
        return it->second;
    std::string key(name);
    std::vector<SpriteFramePtr> found;
    // Our drawn pictures take the place of resource files; a strip among the resources and then
    // one in the user's folder replace them.
    if (auto drawn = PropDrawing::frames(name))
        for (auto& canvas : *drawn)
            if (auto f = SpriteFrame::make(std::move(canvas), stripFrameSeconds))
                found.push_back(std::move(f));
    auto f = folders();
    for (const auto& folder : {f.resources, f.user}) {
        if (!folder)
            continue;
        // An empty result leaves `found` alone, so a broken user strip does not hide the resource
        // strip or the drawing.
        if (auto strip = fromFolder(*folder, key); !strip.empty())
            found = std::move(strip);
    }
    if (found.empty())
        if (auto p = placeholder(name))
            found.push_back(std::move(p));
    // Map entries do not move when others are added, so references given out earlier stay valid
    // across later lookups.
    return c.emplace(std::move(key), std::move(found)).first->second;
}

void forget() {
    // Destroys the cached vectors, so a reference returned by frames() must not be used after this
    // call.
    cache().clear();
}

int filesRead() {
    return readCount;
}

} // namespace px::PropArt
