/*
 * Turns generated sprite sets into PNG strips plus a JSON description, and composes the icon from
 * rendered poses. For a profile, one pass over the animation kinds writes each strip and its
 * enlarged copy, records its timing and keeps the strip in memory for the overview sheet. The JSON
 * goes out last, once every image has been written. Failures travel back as Result values, and the
 * export of all defaults stops at the first one.
 */
#include "app/sprites/Exporter.h"

#include "kit/core/SafePath.h"
#include "kit/sprites/AnimKind.h"
#include "kit/sprites/PoseRenderer.h"
#include "kit/sprites/Poses.h"
#include "kit/sprites/SpriteFactory.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace px {

namespace fs = std::filesystem;

namespace {

constexpr int cell = SpriteFactory::frameSize;

std::unexpected<Error> fileError(const std::string& what, const fs::path& path, const std::error_code& ec) {
    return fail("File", ec.value(), what + " \"" + path.string() + "\": " + ec.message());
}

// The stream is closed before it is tested again, because buffered text may reach the disk only
// then and a full disk would otherwise go unnoticed.
Result<void> writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return fileError("could not write", path, std::error_code(errno, std::generic_category()));
    out.write(text.data(), std::streamsize(text.size()));
    out.close();
    // A stream can fail without setting errno, and a code of 0 would read as success, so EIO
    // stands in for it.
    if (!out)
        return fileError("could not write", path,
                         std::error_code(errno ? errno : EIO, std::generic_category()));
    return {};
}

} // namespace

Result<void> Exporter::exportTemplates(const CatProfile& profile, const fs::path& folder) {
    std::error_code ec;
    // Creates the missing parents as well, so this one call also makes the folder itself; folders
    // that already exist are no error.
    fs::create_directories(folder / "preview", ec);
    if (ec)
        return fileError("could not create folder", folder / "preview", ec);

    // Templates always show the generated cat, never the pet's own strips.
    const auto set = SpriteFactory::build(profile, false);

    nlohmann::json animations = nlohmann::json::object();
    std::vector<PixelCanvas> strips;
    for (AnimKind kind : anim::allCases) {
        const auto& animation = (*set)[kind];
        const auto& frames = animation.frames;
        // A kind without frames gets neither a strip nor an entry in the JSON.
        if (frames.empty())
            continue;
        const int n = int(frames.size());
        PixelCanvas strip(n * cell, cell);
        for (int i = 0; i < n; ++i)
            strip.blit(frames[std::size_t(i)]->canvas(), cell * i, 0);

        const std::string raw(anim::toString(kind));
        if (auto r = strip.writePNG(folder / (raw + ".png")); !r)
            return std::unexpected(r.error());
        if (auto r = strip.scaled(8).writePNG(folder / "preview" / (raw + "@8x.png")); !r)
            return std::unexpected(r.error());

        // Seconds rounded to whole milliseconds, so 0.12345 is written as 0.123.
        nlohmann::json durations = nlohmann::json::array();
        for (const auto& f : frames)
            durations.push_back(std::round(f->duration() * 1000) / 1000);
        // In nlohmann's brace syntax a list of pairs that each start with a string becomes an
        // object, so these four pairs are the fields of one animation.
        animations[raw] = {{"name", std::string(anim::displayName(kind))},
                           {"frames", n},
                           {"duration", durations},
                           {"loops", animation.loops}};
        // The strip is moved from here, so this has to stay after both PNG files are written.
        strips.push_back(std::move(strip));
    }

    int widest = 0;
    for (const auto& s : strips)
        widest = std::max(widest, s.width());
    // Each strip has a row of 34 pixels and starts one pixel in from the left and from the top of
    // its row, at y 1, 35, 69 and so on. The extra 2 in the width leave a pixel free on both sides
    // of the widest strip.
    PixelCanvas overview(strips.empty() ? 34 : widest + 2, 34 * int(strips.size()));
    overview.fill(RGBA::fromHex("#F3EBDD"));
    for (std::size_t k = 0; k < strips.size(); ++k)
        overview.blit(strips[k], 1, 34 * int(k) + 1);
    if (auto r = overview.scaled(4).writePNG(folder / "_overview@4x.png"); !r)
        return std::unexpected(r.error());

    // nlohmann's objects keep their keys sorted.
    const nlohmann::json doc = {
        {"cat", profile.name}, {"frameSize", {cell, cell}}, {"facing", "right"}, {"animations", animations}};
    std::string text;
    // dump throws on a string that is not valid UTF-8, which a pet's name could be; the exception
    // becomes an ordinary error here.
    try {
        text = doc.dump(2);
    } catch (const nlohmann::json::exception& e) {
        return fail("Exporter", 2, std::string("could not encode animations.json: ") + e.what());
    }
    return writeText(folder / "animations.json", text);
}

Result<void> Exporter::exportAll(const fs::path& folder) {
    for (const auto& profile : CatProfile::defaults()) {
        // The id becomes a folder name, so it is joined through joinUnder, and an id it rejects
        // ends the export.
        auto sub = joinUnder(folder, profile.id);
        if (!sub)
            return fail("Exporter", 3, "unusable pet id \"" + profile.id + "\"");
        if (auto r = exportTemplates(profile, *sub); !r)
            return r;
    }
    return {};
}

PixelCanvas Exporter::iconCanvas() {
    PixelCanvas icon(64, 64);
    // The shape covers 6 to 57 both ways. Clamping to 17 to 46 finds the nearest point of an inner
    // square, and the pixel belongs to the shape when it is close enough to that point. Along a
    // straight side the distance is at most 11, and 121 passes. In the corner, (9, 9) gives 64 +
    // 64 = 128 and is cut off, while (10, 9) gives 49 + 64 = 113 and stays.
    const auto inShape = [](int x, int y) {
        if (x < 6 || x > 57 || y < 6 || y > 57)
            return false;
        const int cx = std::clamp(x, 17, 46), cy = std::clamp(y, 17, 46);
        return double((x - cx) * (x - cx) + (y - cy) * (y - cy)) <= 127.6;
    };
    // A rounded square with a warm vertical gradient and a darker floor band.
    const RGBA top = RGBA::fromHex("#FFE9C9"), bottom = RGBA::fromHex("#F7C88A"),
               floor = RGBA::fromHex("#E6A564");
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (inShape(x, y))
                icon.set(x, y, y <= 48 ? top.mix(bottom, (y - 6) / 43.0) : floor);
    // A window with its title bar and three dots.
    for (int y = 25; y <= 42; ++y)
        for (int x = 29; x <= 52; ++x)
            icon.set(x, y, y <= 27 ? RGBA::fromHex("#D9DEE6") : RGBA::white);
    // The dots sit in the middle one of the three title bar rows, 25 to 27.
    icon.set(31, 26, RGBA::fromHex("#FF5F57"));
    icon.set(33, 26, RGBA::fromHex("#FEBC2E"));
    icon.set(35, 26, RGBA::fromHex("#28C840"));
    // A dark rim on the inside of the shape.
    const RGBA rim = RGBA::fromHex("#7A4B2E");
    // A pixel is rim when one of its four direct neighbours lies outside the shape. The cats are
    // drawn afterwards, so they may overlap the rim.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (inShape(x, y) &&
                (!inShape(x - 1, y) || !inShape(x + 1, y) || !inShape(x, y - 1) || !inShape(x, y + 1)))
                icon.set(x, y, rim);

    const auto& cats = CatProfile::defaults();
    const auto pose = [](const CatProfile& p, const Pose& pose) {
        PoseRenderer renderer(p.appearance, SpriteFactory::frameSize);
        return renderer.render(pose);
    };
    // The profiles are picked by position, so the defaults must hold at least three. Later cats
    // are drawn over earlier ones, and the -6 puts the top six rows of this frame above the icon's
    // edge.
    icon.blit(pose(cats[2], Poses::loaf().front().pose).flippedHorizontally(), 23, -6);
    icon.blit(pose(cats[0], Poses::idle().front().pose), 3, 19);
    const auto look = Poses::lookAround();
    // Takes the third pose, or the last one of a shorter list; the list must have at least one.
    icon.blit(pose(cats[1], look[std::min<std::size_t>(2, look.size() - 1)].pose).flippedHorizontally(), 27,
              20);
    return icon;
}

} // namespace px
