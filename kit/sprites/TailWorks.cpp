/*
 * Redraws walking and running frames with the tail raised, swishing or bristled, working from the
 * pixels alone. frame() looks for a finished picture in one cache, then for the tail's mask in
 * another, and runs detect() only when a frame has no mask entry yet. The mask gives a root and a
 * resting angle, from which the mood's turn is computed; redraw() turns the tail and puffUp() adds
 * the bristles. Both caches are shared by all callers without a lock, so calls must not overlap
 * between threads. exportPreview() puts the moods side by side on one sheet.
 */
#include "kit/sprites/TailWorks.h"

#include "kit/model/CatProfile.h"
#include "kit/sprites/SpriteFactory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace px::TailWorks {

namespace {

struct Point {
    int x = 0;
    int y = 0;
};

// The tail found in one frame.
struct Mask {
    std::vector<Point> pixels;
    // The width is that of the canvas the mask was found in, so lookups must use the same width.
    std::unordered_set<int> set; // y * width + x of every tail pixel
    double pivotX = 0, pivotY = 0;
    // Resting elevation in degrees: 0 points straight back (left), 90 straight up.
    double angle = 0;
};

// The address alone identifies the frame, which is sound only because the cache entries keep that
// frame alive.
struct Key {
    const SpriteFrame* frame;
    int mood;
    int phase;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    std::size_t operator()(const Key& k) const {
        std::size_t h = std::hash<const void*>{}(k.frame);
        h = h * 31 + std::hash<int>{}(k.mood);
        h = h * 31 + std::hash<int>{}(k.phase);
        return h;
    }
};

// Both hold their source frame, so a cached address always belongs to a live frame and cannot be
// taken over by a new frame at the same address.
struct MaskEntry {
    SpriteFramePtr source;
    std::optional<Mask> mask;
};
struct FrameEntry {
    SpriteFramePtr source;
    SpriteFramePtr out;
};

std::unordered_map<const SpriteFrame*, MaskEntry>& masks() {
    static std::unordered_map<const SpriteFrame*, MaskEntry> m;
    return m;
}
std::unordered_map<Key, FrameEntry, KeyHash>& frames() {
    static std::unordered_map<Key, FrameEntry, KeyHash> m;
    return m;
}

constexpr int solidAlpha = 41;
// Applied to each candidate group before its legs are removed and again to the whole tail that is
// left.
constexpr std::size_t minTailPixels = 18;
// Pixels this close to the root are neither erased nor redrawn, so the stump stays joined to the
// body at any angle.
constexpr double rootRadius = 1.6;
constexpr double coverRadius = 5.0;

constexpr Point fourWays[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

bool solid(const PixelCanvas& c, int x, int y) {
    return c.at(x, y).a >= solidAlpha;
}

// Splits `pixels` into groups connected through the eight neighbours, in the order the pixels are
// first met. `width` keeps neighbours inside the canvas columns.
std::vector<std::vector<Point>> components(const std::vector<Point>& pixels, int width, int height) {
    std::unordered_map<int, std::size_t> index; // y * width + x -> position in pixels
    for (std::size_t i = 0; i < pixels.size(); ++i)
        index.emplace(pixels[i].y * width + pixels[i].x, i);
    std::vector<bool> seen(pixels.size(), false);
    std::vector<std::vector<Point>> out;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (seen[i])
            continue;
        seen[i] = true;
        std::vector<Point> group{pixels[i]};
        // The group serves as its own queue: it grows while k walks through it. The point is
        // copied out because push_back may move the vector's storage.
        for (std::size_t k = 0; k < group.size(); ++k) {
            Point p = group[k];
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = p.x + dx, ny = p.y + dy;
                    // Without the column test, x = -1 in row 5 would give the same key as the last
                    // column of row 4 and join pixels from opposite edges.
                    if ((dx == 0 && dy == 0) || nx < 0 || nx >= width || ny < 0 || ny >= height)
                        continue;
                    auto it = index.find(ny * width + nx);
                    if (it == index.end() || seen[it->second])
                        continue;
                    seen[it->second] = true;
                    group.push_back(pixels[it->second]);
                }
        }
        out.push_back(std::move(group));
    }
    return out;
}

// Drops the parts below the torso that reach down to the ground: those are legs, not tail.
std::vector<Point> withoutLegs(const std::vector<Point>& pixels, int below, int ground, int width,
                               int height) {
    // Only the rows under the torso are grouped, so a leg is cut off there while whatever it hangs
    // from stays. With the ground at row 29, a part reaching row 27 or lower is a leg; one that
    // ends at row 26 is kept as tail.
    std::vector<Point> low;
    for (Point p : pixels)
        if (p.y > below)
            low.push_back(p);
    std::unordered_set<int> legs;
    for (const auto& group : components(low, width, height)) {
        int lowest = below;
        for (Point p : group)
            lowest = std::max(lowest, p.y);
        if (lowest >= ground - 2)
            for (Point p : group)
                legs.insert(p.y * width + p.x);
    }
    std::vector<Point> out;
    for (Point p : pixels)
        if (!legs.contains(p.y * width + p.x))
            out.push_back(p);
    return out;
}

// Finds the tail of a cat facing right, whose tail is therefore on the left. It measures the torso
// from the wide rows, collects connected solid pixels behind or above it, removes legs, and keeps
// the groups that touch the body high enough. Gives nothing when the picture has no clear torso or
// no group passes.
std::optional<Mask> detect(const PixelCanvas& c) {
    const int w = c.width(), h = c.height();
    int minX = w, maxX = -1, ground = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (solid(c, x, y)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                // Rows are scanned downwards, so the last assignment leaves the lowest solid row.
                ground = y;
            }
    if (maxX < 0 || minX >= maxX)
        return std::nullopt;

    // Torso rows: rows whose longest solid run spans a good part of the body.
    const int bodyWidth = maxX - minX + 1;
    std::vector<int> rows, starts, lengths;
    for (int y = 0; y < h; ++y) {
        int bestStart = 0, bestLen = 0;
        for (int x = 0; x < w;) {
            if (!solid(c, x, y)) {
                ++x;
                continue;
            }
            int start = x;
            while (x < w && solid(c, x, y))
                ++x;
            if (x - start > bestLen) {
                bestLen = x - start;
                bestStart = start;
            }
        }
        // For a figure 24 columns wide the limit is 10.8, so a run of 11 pixels makes a torso row
        // and one of 10 does not.
        if (bestLen > 0 && bestLen >= 0.45 * bodyWidth) {
            rows.push_back(y);
            starts.push_back(bestStart);
            lengths.push_back(bestLen);
        }
    }
    if (rows.size() < 4)
        return std::nullopt;

    const int topRow = rows.front(), bottomRow = rows.back();
    // Medians keep a few odd rows, such as one where the tail merges with the back, from shifting
    // the torso's edge. The two lists are sorted separately, so from here on their entries no
    // longer match each other or `rows`.
    std::sort(starts.begin(), starts.end());
    std::sort(lengths.begin(), lengths.end());
    const int typicalStart = starts[starts.size() / 2];
    const int typicalLength = lengths[lengths.size() / 2];
    const double middleRow = topRow + 0.5 * (bottomRow - topRow);

    // Behind the torso, or the rump standing above the back.
    auto candidate = [&](int x, int y) {
        // With a typical start of 8 and a length of 16, columns 0 to 7 qualify in every row, and
        // above the torso columns 8 to 11 as well.
        return solid(c, x, y) &&
               (x < typicalStart || (y < topRow && x < typicalStart + 0.25 * typicalLength));
    };

    std::vector<bool> visited(std::size_t(w) * std::size_t(h), false);
    std::vector<Point> tail, junctions;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (visited[std::size_t(y) * w + x] || !candidate(x, y))
                continue;
            std::vector<Point> group{{x, y}};
            visited[std::size_t(y) * w + x] = true;
            for (std::size_t k = 0; k < group.size(); ++k) {
                Point p = group[k];
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = p.x + dx, ny = p.y + dy;
                        if (!c.inBounds(nx, ny) || visited[std::size_t(ny) * w + nx] || !candidate(nx, ny))
                            continue;
                        visited[std::size_t(ny) * w + nx] = true;
                        group.push_back({nx, ny});
                    }
            }
            if (group.size() < minTailPixels)
                continue;

            auto rest = withoutLegs(group, bottomRow, ground, w, h);
            // Where the component meets the body.
            std::vector<Point> joins;
            // A join is a remaining pixel with a solid neighbour that is not a candidate itself,
            // in other words body. A group without joins floats free and is dropped, as is one
            // that was all legs.
            for (Point p : rest) {
                bool touches = false;
                for (int dy = -1; dy <= 1 && !touches; ++dy)
                    for (int dx = -1; dx <= 1 && !touches; ++dx) {
                        int nx = p.x + dx, ny = p.y + dy;
                        if ((dx == 0 && dy == 0) || !c.inBounds(nx, ny))
                            continue;
                        touches = solid(c, nx, ny) && !candidate(nx, ny);
                    }
                if (touches)
                    joins.push_back(p);
            }
            if (joins.empty())
                continue;
            // Rows count downwards, so the smallest y is the highest join. With torso rows 16 to
            // 24 the middle is 20: a highest join in row 20 passes, one in row 21 does not.
            int highest = joins.front().y;
            for (Point p : joins)
                highest = std::min(highest, p.y);
            // Meeting the body only below its middle: a leg or the belly.
            if (highest > middleRow)
                continue;
            tail.insert(tail.end(), rest.begin(), rest.end());
            junctions.insert(junctions.end(), joins.begin(), joins.end());
        }
    if (tail.size() < minTailPixels || junctions.empty())
        return std::nullopt;

    Mask m;
    double sx = 0, sy = 0;
    for (Point p : junctions) {
        sx += p.x;
        sy += p.y;
    }
    // The root about which the tail turns is the average of all joins, so it may lie between
    // pixels.
    m.pivotX = sx / double(junctions.size());
    m.pivotY = sy / double(junctions.size());
    double cx = 0, cy = 0;
    for (Point p : tail) {
        cx += p.x;
        cy += p.y;
        m.set.insert(p.y * w + p.x);
    }
    cx /= double(tail.size());
    cy /= double(tail.size());
    // The angle runs from the root to the tail's centre of mass, with y flipped because rows count
    // downwards. A root at (8, 19) and a centre at (4, 15) give atan2(4, 4), or 45 degrees.
    m.angle = std::atan2(m.pivotY - cy, m.pivotX - cx) * 180.0 / std::numbers::pi;
    m.pixels = std::move(tail);
    return m;
}

// A rough brightness in whole numbers with green counting most; only the order of the results
// matters.
int weight(RGBA c) {
    return 3 * c.r + 6 * c.g + c.b;
}

struct Drawn {
    std::vector<Point> pixels;
    std::unordered_set<int> set;
};

// Erases the tail and draws it again turned by `degrees` about its root. The body stays in front of
// the turned tail except close to the root, where the tail has to cover it to stay attached.
Drawn redraw(PixelCanvas& out, const PixelCanvas& src, const Mask& m, double degrees) {
    const int w = src.width(), h = src.height();
    auto distance = [&](double x, double y) { return std::hypot(x - m.pivotX, y - m.pivotY); };

    double reach = 0;
    for (Point p : m.pixels) {
        double d = distance(p.x, p.y);
        reach = std::max(reach, d);
        if (d > rootRadius)
            out.set(p.x, p.y, RGBA::clear);
    }
    // The margin of two leaves room for rounding. The box is then clipped to the canvas, so a tail
    // turned past the edge is cut off there.
    const int r = int(std::ceil(reach)) + 2;
    const int cx = int(std::trunc(m.pivotX)), cy = int(std::trunc(m.pivotY));
    const int y0 = std::max(cy - r, 0), y1 = std::min(cy + r, h - 1);
    const int x0 = std::max(cx - r, 0), x1 = std::min(cx + r, w - 1);

    const double theta = degrees * std::numbers::pi / 180.0;
    const double cosT = std::cos(theta), sinT = std::sin(theta);
    Drawn drawn;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double dx = x - m.pivotX, dy = y - m.pivotY;
            // Works backwards from each target pixel to the source pixel it shows, since turning
            // the source pixels forwards would leave holes. At 90 degrees the target five rows
            // above the root reads the pixel five columns to its left.
            const long sx = std::lround(m.pivotX + cosT * dx + sinT * dy);
            const long sy = std::lround(m.pivotY - sinT * dx + cosT * dy);
            if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                continue;
            if (!m.set.contains(int(sy) * w + int(sx)) || distance(double(sx), double(sy)) <= rootRadius)
                continue;
            // The old tail is already erased, so what is still visible here is body or root; from
            // coverRadius outwards it wins over the tail.
            if (out.at(x, y).a != 0 && distance(x, y) >= coverRadius)
                continue;
            out.set(x, y, src.at(int(sx), int(sy)));
            drawn.pixels.push_back({x, y});
            drawn.set.insert(y * w + x);
        }
    return drawn;
}

// Bristles: every drawn tail pixel grows by one pixel into the empty space around it, in the
// lightest neighbouring tail colour, and the growth gets dark tips here and there.
void puffUp(PixelCanvas& c, const Drawn& drawn) {
    if (drawn.pixels.empty())
        return;
    const int w = c.width();
    // The darkest drawn pixel supplies the tips, so they match the coat.
    RGBA dark = c.at(drawn.pixels.front().x, drawn.pixels.front().y);
    for (Point p : drawn.pixels)
        if (weight(c.at(p.x, p.y)) < weight(dark))
            dark = c.at(p.x, p.y);

    std::vector<std::pair<Point, RGBA>> grown;
    std::unordered_set<int> grownSet;
    for (Point p : drawn.pixels)
        for (Point d : fourWays) {
            Point n{p.x + d.x, p.y + d.y};
            // An empty pixel can border several tail pixels; grownSet lets it grow only once.
            if (!c.inBounds(n.x, n.y) || c.at(n.x, n.y).a != 0 || grownSet.contains(n.y * w + n.x))
                continue;
            RGBA colour = c.at(p.x, p.y);
            for (Point e : fourWays) {
                Point q{n.x + e.x, n.y + e.y};
                if (!c.inBounds(q.x, q.y) || !drawn.set.contains(q.y * w + q.x))
                    continue;
                if (weight(c.at(q.x, q.y)) > weight(colour))
                    colour = c.at(q.x, q.y);
            }
            grownSet.insert(n.y * w + n.x);
            grown.push_back({n, colour});
        }
    // The growth has to be on the canvas before the tips are placed, because a tip goes only where
    // the canvas is still empty.
    for (const auto& [p, colour] : grown)
        c.set(p.x, p.y, colour);
    for (const auto& [p, colour] : grown)
        for (Point d : fourWays) {
            Point n{p.x + d.x, p.y + d.y};
            if (!c.inBounds(n.x, n.y) || c.at(n.x, n.y).a != 0)
                continue;
            // The choice depends on position alone, so it is the same on every run. 7x + 3y leaves
            // the same remainder as x, which puts tips in columns divisible by three.
            if ((7 * n.x + 3 * n.y) % 3 != 0)
                c.set(n.x, n.y, dark);
        }
}

// Empties both caches at once when either has outgrown the limit. Pointers into the masks do not
// survive this, so it may only run before a mask is fetched or after its last use.
void trim() {
    // Frames without a tail leave an entry in `masks` only, so that cache is bounded on its own too.
    if (frames().size() > cacheLimit || masks().size() > cacheLimit) {
        frames().clear();
        masks().clear();
    }
}

} // namespace

// Null means that the caller should show the source frame itself: no mood, no source, or no tail
// found in it.
SpriteFramePtr frame(const SpriteFramePtr& source, TailMood mood, int phase) {
    if (mood == TailMood::none || !source)
        return nullptr;
    const int p = phase % swishPhases;
    // Only swish moves with the phase; the other moods store phase 0, so one picture serves all
    // phases.
    const Key key{source.get(), tailMood::toRaw(mood), mood == TailMood::swish ? p : 0};
    if (auto it = frames().find(key); it != frames().end() && it->second.source == source)
        return it->second.out;

    const Mask* mask = nullptr;
    if (auto it = masks().find(source.get()); it != masks().end() && it->second.source == source) {
        if (it->second.mask)
            mask = &*it->second.mask;
    } else {
        trim();
        // A failed detection is stored too, so a frame without a tail is examined only once while
        // its entry lasts.
        auto& entry = masks()[source.get()] = MaskEntry{source, detect(source->canvas())};
        if (entry.mask)
            mask = &*entry.mask;
    }
    if (!mask)
        return nullptr;

    double theta = 0;
    const double a = mask->angle;
    switch (mood) {
    case TailMood::up:
        // Raises the tail towards 78 degrees by at most 55 and never lowers it: resting at 45 it
        // turns by 33, at 10 by the full 55, at 80 not at all.
        theta = std::min(std::max(78 - a, 0.0), 55.0);
        break;
    case TailMood::swish:
        // A low tail is lifted half the way to 15 degrees and swings 20 to either side of that.
        // Resting at -15, the turn ranges from -5 to 35 degrees.
        theta = 0.5 * std::max(15 - a, 0.0) + 20 * std::sin(2 * std::numbers::pi * p / double(swishPhases));
        break;
    case TailMood::puffed:
        theta = std::min(std::max(55 - a, 0.0), 40.0);
        break;
    case TailMood::none:
        break;
    }

    // The source frame is shared and must stay as it is, so the drawing happens on a copy.
    PixelCanvas canvas = source->canvas().copy();
    Drawn drawn = redraw(canvas, source->canvas(), *mask, theta);
    if (mood == TailMood::puffed)
        puffUp(canvas, drawn);

    auto out = SpriteFrame::make(std::move(canvas), source->duration());
    if (!out)
        return nullptr;
    // Comes after the last use of `mask`, which may point into the cache cleared here.
    trim();
    frames()[key] = FrameEntry{source, out};
    return out;
}

CacheSizes cacheSizes() {
    return {masks().size(), frames().size()};
}

// Lets go of the source frames held by the entries; pictures already handed out live on with their
// holders.
void forget() {
    masks().clear();
    frames().clear();
}

Result<void> exportPreview(const std::filesystem::path& to) {
    constexpr TailMood moods[] = {TailMood::none, TailMood::up, TailMood::swish, TailMood::puffed};
    std::vector<SpriteSetPtr> sets;
    std::vector<const SpriteAnimation*> anims;
    for (const auto& profile : CatProfile::defaults()) {
        sets.push_back(SpriteFactory::build(profile, true));
        // The pointers lead into the sets, which `sets` keeps alive; growing that vector moves
        // only the shared pointers, not the animations.
        for (AnimKind kind : {AnimKind::walk, AnimKind::run})
            anims.push_back(&(*sets.back())[kind]);
    }

    // The sheet's size comes first: custom strips can make the cells large, and neither the
    // arithmetic nor the picture may then outgrow what a PNG of ours holds.
    std::uint64_t cellW = 96, cellH = 96;
    if (!anims.empty() && !anims.front()->frames.empty()) {
        cellW = std::uint64_t(anims.front()->frames.front()->width());
        cellH = std::uint64_t(anims.front()->frames.front()->height());
    }
    // One row for each mood of each animation: a single profile gives 2 x 4 = 8 rows.
    const std::uint64_t rowCount = anims.size() * std::size(moods);
    std::uint64_t columns = anims.empty() ? 1 : 0;
    for (const auto* anim : anims)
        columns = std::max<std::uint64_t>(columns, anim->frames.size());
    std::uint64_t sheetW = 0, sheetH = 0, area = 0;
    // The products are checked for overflow before their values are compared, and the int casts
    // below rely on both sides having passed INT_MAX.
    if (__builtin_mul_overflow(columns, cellW, &sheetW) || __builtin_mul_overflow(rowCount, cellH, &sheetH) ||
        __builtin_mul_overflow(sheetW, sheetH, &area) || sheetW > INT_MAX || sheetH > INT_MAX ||
        area > maxSheetPixels)
        return fail("TailWorks", errorSheetTooLarge,
                    "Tail-Vorschau zu groß: " + std::to_string(sheetW) + " x " + std::to_string(sheetH) +
                        " Pixel (höchstens " + std::to_string(maxSheetPixels) + ")");

    PixelCanvas sheet(static_cast<int>(sheetW), static_cast<int>(sheetH));
    sheet.fill(RGBA{205, 222, 205, 255});
    int y = 0;
    for (const auto* anim : anims)
        for (TailMood mood : moods) {
            for (std::size_t i = 0; i < anim->frames.size(); ++i) {
                const auto& f = anim->frames[i];
                // Two phases per frame make the swish visible across a short strip; frame() wraps
                // the number. Where it gives null, the plain frame fills the cell.
                SpriteFramePtr shown = mood == TailMood::none ? nullptr : frame(f, mood, int(2 * i));
                sheet.blit((shown ? shown : f)->canvas(), int(i * cellW), y);
            }
            y += int(cellH);
        }
    return sheet.writePNG(to);
}

} // namespace px::TailWorks
