/*
 * Turns PNG strips into the pictures of a cat flap and picks one for a moment of its swing, with a
 * pixel drawing made in code where no strip serves. Data goes from load(), which cuts each image
 * into frames and attaches durations from the folder's manifest, to the constructor, which fixes
 * the opening and closing times from the strips it is given. From then on frame() turns the
 * seconds left into a phase, asks that phase's strip first and falls back to image(). image()
 * keeps its results in cache_, which it changes without a lock even though it is const, so calls
 * on one object must not overlap between threads.
 */
#include "kit/props/FlapArt.h"

#include "kit/core/BoundedFile.h"
#include "kit/sprites/SpriteFactory.h"
#include "kit/sprites/SpriteManifest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace px {

namespace {

// Weight 0 keeps `old` and 255 gives `with`. Sky red 168 under pane red 110 at weight 175 gives
// 168 * 80/255 + 110 * 175/255 = 128.2, stored as 128.
std::uint8_t mix(std::uint8_t old, std::uint8_t with, double weight) {
    return std::uint8_t(std::round(old * (1 - weight / 255) + with * weight / 255));
}

// Blends every channel toward `with` by `weight` of 255; the pixel becomes at least that opaque.
void blend(PixelCanvas& c, int x, int y, RGBA with, double weight) {
    RGBA o = c.at(x, y);
    c.set(x, y,
          RGBA{mix(o.r, with.r, weight), mix(o.g, with.g, weight), mix(o.b, with.b, weight),
               std::max(o.a, std::uint8_t(weight))});
}

// The opening is a 16 by 16 square without its four corner pixels: the two distances to the
// nearest edges add up to 0 just at a corner. (4, 6) gives 0 and is out, (5, 6) gives 1 and is in.
bool inOpening(int x, int y) {
    return x >= 4 && x <= 19 && y >= 6 && y <= 21 && std::min(19 - x, x - 4) + std::min(21 - y, y - 6) >= 1;
}

struct FolderManifest {
    std::optional<int> frameWidth;
    std::map<std::string, std::vector<double>> durations;
};

// "sprite.json" of the flap folder, member by member: a member of another shape counts as absent.
FolderManifest readManifest(const std::filesystem::path& dir) {
    FolderManifest m;
    auto text = BoundedFile::read(dir / "sprite.json", SpriteManifest::maxFileBytes);
    if (!text)
        return m;
    // With exceptions switched off, broken JSON comes back as a discarded value, which the object
    // test below turns into an empty manifest.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object())
        return m;
    if (auto w = j.find("frameWidth"); w != j.end() && w->is_number_integer()) {
        auto v = w->get<std::int64_t>();
        // The clamp comes before the narrowing to int. Zero and negative widths stay below 1, so
        // load() skips the strips instead of guessing a width.
        m.frameWidth = int(std::clamp<std::int64_t>(v, -1, 1 << 20));
    }
    auto d = j.find("durations");
    if (d == j.end() || !d->is_object())
        return m;
    // Durations are gathered aside and moved in at the end, so one bad entry drops the lists of
    // all states, while a frame width already read stays.
    std::map<std::string, std::vector<double>> all;
    for (auto& [state, list] : d->items()) {
        if (!list.is_array())
            return m;
        std::vector<double> seconds;
        for (auto& v : list) {
            if (!v.is_number())
                return m;
            double s = v.get<double>();
            // A duration that is no time at all shows nothing rather than everything.
            seconds.push_back(std::isfinite(s) ? s : 0);
        }
        all[state] = std::move(seconds);
    }
    m.durations = std::move(all);
    return m;
}

} // namespace

PixelImagePtr FlapArt::Strip::frame(double t) const {
    if (frames.empty())
        return nullptr;
    // Takes each frame's time off `t` until it goes below zero. With three frames and durations
    // {0.1}, t = 0.15 leaves 0.05 after the first frame and -0.03 after the second, so the second
    // shows. A frame of duration 0 is passed over unless it is the last one.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        t -= i < durations.size() ? durations[i] : defaultFrameSeconds;
        if (t < 0)
            return frames[i];
    }
    return frames.back();
}

double FlapArt::Strip::length() const {
    double sum = 0;
    // The loop runs over frames, so surplus durations count for nothing. Three frames with
    // durations {0.1} last 0.1 + 0.08 + 0.08 = 0.26 s.
    for (std::size_t i = 0; i < frames.size(); ++i)
        sum += i < durations.size() ? std::max(0.0, durations[i]) : defaultFrameSeconds;
    return sum;
}

// strips_ is declared before the two times and filled first, so strip() can already search it
// here. Without strips a swing lasts 0.25 + 0.4 + 0.3 = 0.95 s.
FlapArt::FlapArt(std::map<std::string, Strip> strips) : strips_(std::move(strips)) {
    const Strip* opening = strip("opening");
    const Strip* closing = strip("closing");
    // Every frame of a user strip counts, so that a strip without durations is still shown.
    opening_ = opening ? opening->length() : 0.25;
    closing_ = closing ? closing->length() : 0.3;
}

// A strip without frames is reported as missing, which lets callers use front() on the result
// unchecked. The pointer leads into strips_ and lives as long as this object.
const FlapArt::Strip* FlapArt::strip(std::string_view state) const {
    auto it = strips_.find(std::string(state));
    return it == strips_.end() || it->second.frames.empty() ? nullptr : &it->second;
}

FlapArt FlapArt::load(const std::vector<std::filesystem::path>& roots) {
    std::map<std::string, Strip> strips;
    for (const auto& root : roots) {
        auto dir = root / folder;
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec))
            continue;
        FolderManifest manifest = readManifest(dir);
        // The budget starts afresh for each root and is spent in the order of stateNames, so a
        // large early strip can leave too little for a later one.
        std::uint64_t budget = maxFolderPixels;
        for (std::string_view state : stateNames) {
            auto image = PixelCanvas::load(dir / (std::string(state) + ".png"),
                                           std::min(PixelCanvas::maxArtPixels, budget));
            if (!image)
                continue;
            const PixelCanvas& canvas = *image;
            // Taking off at most what is left keeps the unsigned budget from wrapping round to a
            // huge value. The pixels count even if the strip is dropped below.
            budget -= std::min(budget, std::uint64_t(canvas.width()) * std::uint64_t(canvas.height()));
            // Without a width in the manifest the frames get the proportions of the built-in
            // drawing: a strip 50 high is cut every 50 * 24 / 25 = 48 pixels. A height of 1 gives
            // 0 and is skipped.
            int frameWidth = manifest.frameWidth ? *manifest.frameWidth : canvas.height() * width / height;
            if (frameWidth < 1 || frameWidth > canvas.width())
                continue;
            Strip s;
            // Columns that do not fill a whole frame are left out: a strip 100 wide with frames of
            // 48 gives two frames and drops 4 columns.
            int count = canvas.width() / frameWidth;
            for (int i = 0; i < count; ++i)
                if (auto f = canvas.cropped(i * frameWidth, 0, frameWidth, canvas.height()).makeImage())
                    s.frames.push_back(std::move(f));
            if (s.frames.empty())
                continue;
            if (auto d = manifest.durations.find(std::string(state)); d != manifest.durations.end())
                s.durations = d->second;
            // Reached just with at least one frame, so a failed strip of a later root leaves the
            // earlier root's strip, with its durations, in place.
            strips[std::string(state)] = std::move(s);
        }
    }
    return FlapArt(std::move(strips));
}

const FlapArt& FlapArt::shared() {
    static const FlapArt art = [] {
        std::vector<std::filesystem::path> roots;
        if (auto r = SpriteFactory::bundledSpritesRoot())
            roots.push_back(*r);
        if (auto r = SpriteFactory::userSpritesRoot())
            roots.push_back(*r);
        return load(roots);
    }();
    return art;
}

// Paints from back to front: door frame, hinge, rim, garden, pane, marks on the pane, outline. The
// order matters because the pane and its marks mix with the colours already there.
PixelCanvas FlapArt::builtIn(int state) {
    PixelCanvas c(width, height);
    // the door frame: a rectangle with cut corners, light at the top and shaded at the bottom
    for (int y = 1; y <= 24; ++y)
        for (int x = 1; x <= 22; ++x)
            if (std::min(24 - y, y - 1) + std::min(22 - x, x - 1) >= 2)
                c.set(x, y, RGBA::fromHex(y <= 2 ? "#FBF8F2" : y <= 21 ? "#EFE8DC" : "#CFC5B5"));
    // the hinge plate
    RGBA hinge = RGBA::fromHex("#9C9184");
    for (auto [x, y] : {std::pair{11, 2}, {12, 2}, {10, 3}, {11, 3}, {12, 3}, {13, 3}, {11, 4}, {12, 4}})
        c.set(x, y, hinge);
    c.set(11, 3, RGBA::fromHex("#E8693F"));
    // the rim round the opening
    RGBA rim = RGBA::fromHex("#A99D8C");
    // A rim pixel lies outside the opening and touches it on one of its four sides, so the rim
    // also fills the corners that inOpening() cuts off.
    std::vector<std::pair<int, int>> rimPixels;
    for (int y = 5; y <= 22; ++y)
        for (int x = 3; x <= 20; ++x)
            if (c.at(x, y).a != 0 && !inOpening(x, y) &&
                (inOpening(x - 1, y) || inOpening(x + 1, y) || inOpening(x, y - 1) || inOpening(x, y + 1)))
                rimPixels.emplace_back(x, y);
    for (auto [x, y] : rimPixels)
        c.set(x, y, rim);
    // the garden seen through it: sky, striped grass and a cloud
    for (int y = 6; y <= 21; ++y)
        for (int x = 4; x <= 19; ++x)
            if (inOpening(x, y))
                c.set(x, y,
                      RGBA::fromHex(y <= 16                ? "#A8D8F4"
                                    : (y + 3 * x) % 5 == 0 ? "#4E9A44"
                                                           : "#6DBE5A"));
    for (auto [x, y] : {std::pair{8, 8}, {9, 8}, {7, 9}, {8, 9}, {9, 9}, {10, 9}, {11, 9}})
        c.set(x, y, RGBA::white);
    // the pane, down to its lower edge: shut, half up or swung up so far that only its edge shows
    int edge = state == 0 ? 22 : state == 1 ? 13 : 9;
    for (int y = 6; y < edge; ++y)
        for (int x = 4; x <= 19; ++x)
            if (inOpening(x, y)) {
                bool last = y == edge - 1;
                // At weight 175 about 31 percent of the garden still shows through the pane, at
                // 220 about 14 percent.
                blend(c, x, y, RGBA::fromHex(last ? "#4D5F6C" : "#6E8494"), last ? 220 : 175);
            }
    if (state == 0) {
        RGBA glint = RGBA::fromHex("#DDE7EE");
        for (int y = 6; y <= 18; ++y) {
            RGBA o = c.at(6, y);
            auto m = [](std::uint8_t a, std::uint8_t b) {
                // The parts 105 and 150 add up to 255, so a channel cannot leave its range; the
                // head below splits 65 and 190 in the same way.
                return std::uint8_t(std::round(a * 105.0 / 255 + b * 150.0 / 255));
            };
            c.set(6, y,
                  RGBA{m(o.r, glint.r), m(o.g, glint.g), m(o.b, glint.b), std::max<std::uint8_t>(o.a, 150)});
        }
        // a cat's head on the shut pane
        static constexpr std::array<std::string_view, 6> head{"X.....X", "XX...XX", "XXXXXXX",
                                                              "XX.X.XX", "XXXXXXX", ".XXXXX."};
        RGBA mark = RGBA::fromHex("#F4F7FA");
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 7; ++col)
                if (head[std::size_t(row)][std::size_t(col)] == 'X') {
                    // Puts the 7 by 6 pattern at columns 9 to 15 and rows 11 to 16. Its dots leave
                    // the pane as it is, which makes the eyes at (11, 14) and (13, 14).
                    int x = 9 + col, y = 11 + row;
                    RGBA o = c.at(x, y);
                    auto m = [](std::uint8_t a, std::uint8_t b) {
                        return std::uint8_t(std::round(a * 65.0 / 255 + b * 190.0 / 255));
                    };
                    c.set(x, y,
                          RGBA{m(o.r, mark.r), m(o.g, mark.g), m(o.b, mark.b),
                               std::max<std::uint8_t>(o.a, 190)});
                }
    }
    c.addOutline(RGBA::fromHex("#3E3631"));
    return c;
}

PixelImagePtr FlapArt::image(int state) const {
    // All values other than 0 and 1 share key 2, so the cache holds at most three pictures.
    int key = state == 0 || state == 1 ? state : 2;
    if (auto it = cache_.find(key); it != cache_.end())
        return it->second;
    PixelImagePtr out;
    if (key == 0) {
        if (const Strip* s = strip("closed"))
            out = s->frames.front();
    } else if (key == 1) {
        if (const Strip* s = strip("opening"))
            out = s->frames.size() > 1 ? s->frames[1] : s->frames.front();
    } else if (const Strip* s = strip("open")) {
        out = s->frames.front();
    }
    if (!out)
        out = builtIn(key).makeImage();
    cache_[key] = out;
    return out;
}

// `swing` counts down to 0. With the built-in times, 0.8 left means 0.15 elapsed and half open,
// 0.5 left falls in the pause and shows open, 0.2 left is closing but still open, and 0.1 left is
// half open again.
PixelImagePtr FlapArt::frame(double swing) const {
    if (swing <= 0)
        return image(0);
    double elapsed = swingTime() - swing;
    if (elapsed < opening_) {
        const Strip* s = strip("opening");
        if (auto f = s ? s->frame(elapsed) : nullptr)
            return f;
        return image(1);
    }
    if (swing > closing_)
        return image(2);
    // `swing` is at most closing_ here, so the time into the strip starts at 0 and grows as the
    // swing runs out.
    if (const Strip* s = strip("closing"))
        if (auto f = s->frame(closing_ - swing))
            return f;
    return swing > 0.15 ? image(2) : image(1);
}

} // namespace px
