/*
 * Turns plain numbers, such as a fill level, a dirt value or a running time, into frame indexes
 * and repainted copies of sprite frames. For the fountain, dirt becomes a level and the level a
 * tinted strip; for the litter box, dirt becomes a spot count, then marks, then a painted canvas.
 * Nothing is kept between calls, and the input frames stay unchanged.
 */
#include "kit/props/PropLook.h"

#include "kit/core/Clamp.h"

#include <algorithm>
#include <cmath>

namespace px::PropLook {

std::size_t bowlFrame(double level, std::size_t count) {
    if (count == 0)
        return 0;
    std::size_t i = level <= 0.001 ? 0 : level <= 0.5 ? 1 : 2;
    // With a strip of two frames a full bowl shows frame 1, because 2 is cut to count - 1.
    return std::min(i, count - 1);
}

std::size_t fountainFrame(bool running, double animTime, std::size_t count) {
    // A single frame has to leave here, since loop would be 0 below and the remainder undefined.
    if (!running || count <= 1)
        return 0;
    auto step = truncatedInt(animTime * 7);
    auto loop = std::int64_t(count - 1);
    // Adding loop keeps negative steps in range. With five frames loop is 4: step 7 gives 3, so
    // frame 4, and step -1 gives 3 as well.
    auto k = ((step % loop) + loop) % loop;
    return std::size_t(1 + k);
}

int fountainDirtLevel(double dirt) {
    return dirt >= 0.6 ? 2 : dirt >= 0.3 ? 1 : 0;
}

std::vector<SpriteFramePtr> dirtyFrames(const std::vector<SpriteFramePtr>& frames, int level) {
    const RGBA algae = RGBA::fromHex("#7F9A5C"), dark = RGBA::fromHex("#4C6634"),
               light = RGBA::fromHex("#A39A63");
    double blend = level >= 2 ? 0.62 : 0.35;
    std::vector<SpriteFramePtr> out;
    for (const auto& f : frames) {
        if (!f)
            continue;
        PixelCanvas c = f->canvas();
        int w = c.width(), h = c.height();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                RGBA p = c.at(x, y);
                // Water is recognised by colour: blue must exceed red by at least 46, so white or
                // grey parts keep their look.
                if (p.a == 0 || int(p.b) - int(p.r) < 46)
                    continue;
                // Scaled to a 34 x 32 grid, so the tint covers columns from 8 and rows up to 20 at
                // whatever size the frame has.
                if (!(x * 34 >= 8 * w && y * 32 <= 20 * h))
                    continue;
                RGBA n = p.mix(algae, blend);
                // Spots depend on position alone and so stay put while the water moves. At 34 x
                // 32, pixel (17, 17) turns light and (20, 14) dark; both keep the alpha of the
                // pixel.
                if (level >= 2 && y * 32 >= 12 * h && x * 34 >= 14 * w) {
                    if ((5 * x + 11 * y) % 17 == 0)
                        n = RGBA{light.r, light.g, light.b, p.a};
                    else if ((7 * x + 3 * y) % 13 == 0)
                        n = RGBA{dark.r, dark.g, dark.b, p.a};
                }
                c.set(x, y, n);
            }
        if (auto made = SpriteFrame::make(std::move(c), f->duration()))
            out.push_back(std::move(made));
    }
    if (out.empty())
        return frames;
    return out;
}

int litterSpots(double dirt) {
    // Written as a negation so that NaN also counts as clean.
    if (!(dirt > 0.01))
        return 0;
    // Dirt 0.5 gives ceil(4.5), so 5 spots. The cap comes before the conversion, which keeps huge
    // values within int.
    return int(std::min(9.0, std::ceil(dirt * 9)));
}

std::vector<LitterMark> litterMarks(double dirt, int width, int height) {
    static constexpr int spots[9][2] = {{24, 15}, {54, 13}, {38, 18}, {65, 17}, {16, 19},
                                        {46, 11}, {30, 12}, {59, 19}, {70, 14}};
    const RGBA clump{115, 79, 48, 255}, lightC{148, 107, 69, 255}, darkC{77, 51, 31, 255},
        wet{156, 128, 87, 255};
    std::vector<LitterMark> out;
    int n = litterSpots(dirt);
    // Spots are taken in table order, so more dirt adds marks without moving earlier ones.
    // Positions refer to 86 x 40: at width 43, column 24 becomes 12.
    for (int k = 0; k < n; ++k) {
        int x0 = int(roundedInt(spots[k][0] * double(width) / 86));
        int y0 = int(roundedInt(spots[k][1] * double(height) / 40));
        if (k % 3 == 2) {
            for (int x = x0; x <= x0 + 5; ++x)
                out.push_back({x, y0, wet});
            for (int x = x0 + 1; x <= x0 + 4; ++x)
                out.push_back({x, y0 + 1, wet});
        } else {
            out.push_back({x0 + 1, y0, lightC});
            out.push_back({x0 + 2, y0, clump});
            out.push_back({x0, y0 + 1, lightC});
            for (int x = x0 + 1; x <= x0 + 3; ++x)
                out.push_back({x, y0 + 1, clump});
            out.push_back({x0 + 1, y0 + 2, darkC});
            out.push_back({x0 + 2, y0 + 2, darkC});
        }
    }
    return out;
}

PixelCanvas withLitter(const PixelCanvas& frame, double dirt) {
    PixelCanvas c = frame;
    for (const auto& m : litterMarks(dirt, c.width(), c.height()))
        c.set(m.column, m.row, m.colour);
    return c;
}

} // namespace px::PropLook
