/*
 * Turns the system's window list into the ground pets walk on: tops to stand on, undersides to
 * hang from, and the floor of each screen. A refresh filters the list, holds back pictures taken
 * in mid-animation, then stores the windows and rebuilds platforms, edges and hangs from them
 * together with the Dock. The queries further down answer from that stored picture and from the
 * current screens, so they are as fresh as the last accepted refresh. Heights grow upwards, and
 * windows are kept front to back, which decides who covers whom.
 */
#include "app/world/World.h"

#include "app/core/AppSettings.h"
#include "app/core/Services.h"
#include "kit/core/Clock.h"
#include "platform/DockInfo.h"
#include "platform/MissionControl.h"
#include "platform/WindowList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace px {

namespace {

constexpr double minWidth = 120;
constexpr double minHeight = 50;
constexpr double minAlpha = 0.3;
// Both freezes are spans added to the clock's current reading; until they run out, refresh keeps
// the last accepted picture.
constexpr double exposeFreeze = 0.7;
constexpr double shrinkFreeze = 0.6;
// A window counts as shrinking when width and height both fall below this share of their former
// value: from 1000 by 800, below 920 by 736.
constexpr double shrinkFactor = 0.92;
constexpr double minTopSpan = 40;
constexpr double minHangSpan = 50;

std::optional<std::string> dockOverrideFromEnvironment() {
    if (const char* v = std::getenv("PX_DOCK"))
        return std::string(v);
    return std::nullopt;
}

// Ranges exactly as long as the minimum stay.
std::vector<XRange> dropShorter(std::vector<XRange> ranges, double minimum) {
    std::erase_if(ranges, [minimum](const XRange& r) { return r.length() < minimum; });
    return ranges;
}

// The range nearest to x: distance 0 when it holds x; the earlier one on a tie.
std::optional<XRange> nearest(const std::vector<XRange>& ranges, double x) {
    std::optional<XRange> best;
    double bestDistance = 0;
    for (auto& r : ranges) {
        double d = r.distance(x);
        if (!best || d < bestDistance) {
            best = r;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace

World::World(Collaborators c)
    : myPID(c.myPID), screens_(c.screens), windowList_(c.windowList), dockInfo_(c.dockInfo),
      missionControl_(c.missionControl), clock_(c.clock), settings_(c.settings),
      dockOverride_(std::move(c.dockOverride)) {}

World& World::shared() {
    // Built on the first call from the services registered by then, so those pointers have to be
    // set before anyone asks for the world.
    static World instance(Collaborators{*services().screens, *services().windowList, *services().dockInfo,
                                        *services().missionControl, *services().mediaClock,
                                        AppSettings::shared(), dockOverrideFromEnvironment(),
                                        std::int32_t(::getpid())});
    return instance;
}

std::optional<Screen> World::mainScreen() const {
    if (auto m = screens_.mainScreen())
        return m;
    const auto& all = screens_.screens();
    if (all.empty())
        return std::nullopt;
    return all.front();
}

const std::vector<Screen>& World::allScreens() const {
    return screens_.screens();
}

double World::petSize() const {
    return 32 * settings_->pixelScale();
}

// ---------------------------------------------------------------- refresh

void World::refresh() {
    auto listing = windowList_.list();
    // A failed listing leaves the previous windows and platforms standing, so pets don't lose
    // their footing over one missed answer.
    if (!listing)
        return;

    std::vector<TrackedWindow> fresh;
    fresh.reserve(listing->windows.size());
    for (auto& info : listing->windows) {
        if (!info.layer || *info.layer != WindowInfo::normalLayer)
            continue;
        // This program's own windows never become ground; an entry without an owner can't be told
        // apart from them and is dropped too.
        if (!info.pid || *info.pid == myPID)
            continue;
        // An entry that reports no alpha passes. The negated comparison also rejects a NaN, as
        // does the size test below.
        if (info.alpha && !(*info.alpha >= minAlpha))
            continue;
        if (!info.id || !info.bounds)
            continue;
        const Rect& b = *info.bounds;
        if (!(b.width >= minWidth && b.height >= minHeight))
            continue;
        fresh.push_back({*info.id, b, *info.pid});
    }

    double now = clock_.now();
    std::map<std::uint32_t, Rect> before;
    for (auto& w : windows)
        before.emplace(w.id, w.frame); // the frontmost frame of a number counts
    struct Common {
        Rect before;
        Rect now;
    };
    // Pairs old and new frames of windows present in both pictures. Opened or closed windows are
    // left out, so they count neither as movement nor as shrinking.
    std::vector<Common> common;
    for (auto& w : fresh) {
        if (auto it = before.find(w.id); it != before.end())
            common.push_back({it->second, w.frame});
    }
    bool moved = std::any_of(common.begin(), common.end(), [](const Common& c) { return c.before != c.now; });

    // While Mission Control shows, frames on the list are those of its overview: keep the old
    // picture as soon as anything moves, and until a while after it closes.
    if (missionControl_.showing()) {
        // Every refresh during the overview pushes the deadline on, so the freeze outlasts its
        // end. Until something first moves, refreshes go through as usual.
        if (inExpose || moved) {
            frozenUntil = now + exposeFreeze;
            trustNext = true;
            inExpose = true;
            return;
        }
    } else {
        inExpose = false;
    }

    if (frozenUntil > now)
        return;

    // Minimising or closing animations shrink many windows at once for a moment; their frames
    // mid-animation are not worth building platforms from.
    if (!trustNext) {
        // The comparison is with the last accepted picture, since a frozen refresh doesn't store
        // its frames.
        std::size_t shrunk = std::count_if(common.begin(), common.end(), [](const Common& c) {
            return c.now.width < shrinkFactor * c.before.width &&
                   c.now.height < shrinkFactor * c.before.height;
        });
        // At least two windows and at least half of the common ones must shrink: 2 of 3 freeze the
        // picture, 2 of 5 don't, and a single resized window never does.
        if (shrunk >= 2 && 2 * shrunk >= common.size()) {
            frozenUntil = now + shrinkFreeze;
            // Lets the first refresh after the freeze skip this test. Otherwise windows that
            // really ended up smaller would still differ from the stored picture and freeze it
            // again and again.
            trustNext = true;
            return;
        }
    }
    trustNext = false;

    if (!common.empty() && moved)
        lastMove = now;

    windows = std::move(fresh);
    computePlatforms();

    activeWindowID.reset();
    if (listing->frontmostPid) {
        // Runs after computePlatforms because it needs the new platforms: the frontmost app's
        // first window that can be stood on wins, and none is active if it has no such window.
        for (auto& w : windows) {
            if (w.pid == *listing->frontmostPid && platforms.count(w.id)) {
                activeWindowID = w.id;
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- platforms

std::vector<XRange> World::subtract(const std::vector<XRange>& ranges, double a, double b) {
    // Cuts a..b out of each range: 0..100 without 30..60 leaves 0..30 and 60..100. Ranges that
    // only touch the cut stay whole, order is kept, and a must not exceed b.
    std::vector<XRange> out;
    out.reserve(ranges.size() + 1);
    for (auto& r : ranges) {
        if (b <= r.lo || a >= r.hi) {
            out.push_back(r);
            continue;
        }
        if (a > r.lo)
            out.push_back({r.lo, a});
        if (b < r.hi)
            out.push_back({b, r.hi});
    }
    return out;
}

void World::computePlatforms() {
    const double s = petSize();
    const double scale = settings_->pixelScale();
    const auto& all = screens_.screens();

    // Has to come first: the list below and the floor heights used for hanging both read the
    // Dock's shape.
    dock = dockShape_.update(clock_.now(), all, dockInfo_, dockOverride_);

    // The Dock counts as the frontmost window; it is never part of `windows` itself.
    std::vector<TrackedWindow> list;
    list.reserve(windows.size() + 1);
    if (dock)
        list.push_back({dockWindowID, dock->rect, 0});
    list.insert(list.end(), windows.begin(), windows.end());

    std::map<std::uint32_t, Platform> newPlatforms;
    std::map<std::uint32_t, Platform> newEdges;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& w = list[i];
        double top = w.frame.maxY();
        // Probes 2 points under the middle of the top edge, so the screen holding that point
        // decides for the whole window, and its ends are clipped to that screen.
        auto scr = screen(Point{w.frame.midX(), top - 2});
        if (!scr)
            continue;
        const Rect& f = scr->frame;
        const Rect& v = scr->visibleFrame;
        // Leaves at least 0.55 of a pet's height under the top of the visible area; for a 64-point
        // pet that is 35.2 points. Tops within 20 points of the screen's bottom are left to the
        // floor.
        if (!(top <= v.maxY() - 0.55 * s && top > f.minY() + 20))
            continue;
        double lo = std::max(w.frame.minX() + 6, f.minX());
        double hi = std::min(w.frame.maxX() - 6, f.maxX());
        if (!(hi - lo > minTopSpan))
            continue;
        // The edge keeps the full span even where other windows cover it, unlike the platform's
        // segments. The Dock gets none.
        if (w.id != dockWindowID)
            newEdges[w.id] = Platform{w.id, top, {{lo, hi}}};

        std::vector<XRange> segments{{lo, hi}};
        // Entries before i lie in front. One blocks if it reaches into the band from 2 points
        // below the top to 0.45 of a pet above it, and cuts 4 points beyond its own sides: a
        // window at 300..500 removes 296..504.
        for (std::size_t j = 0; j < i; ++j) {
            const auto& x = list[j].frame;
            if (x.minY() < top + 0.45 * s && x.maxY() > top - 2)
                segments = subtract(segments, x.minX() - 4, x.maxX() + 4);
        }
        segments = dropShorter(std::move(segments), minTopSpan);
        if (!segments.empty())
            newPlatforms[w.id] = Platform{w.id, top, std::move(segments)};
    }
    platforms = std::move(newPlatforms);
    edges = std::move(newEdges);

    std::map<std::uint32_t, std::vector<XRange>> newHangs;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& w = list[i];
        if (w.id == dockWindowID)
            continue;
        double bottom = w.frame.minY();
        auto scr = screen(Point{w.frame.midX(), bottom + 2});
        if (!scr)
            continue;
        const Rect& f = scr->frame;
        const Rect& v = scr->visibleFrame;
        // where the feet of a pet hanging from this underside are
        double hangY = bottom - 29 * scale;
        // The feet must stay more than 0.4 of a pet above the floor below the window, and low
        // enough to leave a pet's height and 4 points under the visible top. At scale 2 an
        // underside at 300 puts the feet at 242.
        if (!(hangY > floorY(w.frame.midX(), bottom) + 0.4 * s && hangY < v.maxY() - s - 4))
            continue;
        double lo = std::max(w.frame.minX() + 6, f.minX());
        double hi = std::min(w.frame.maxX() - 6, f.maxX());
        if (!(hi - lo > minHangSpan))
            continue;

        std::vector<XRange> segments{{lo, hi}};
        // Here the band to keep clear runs from the feet up to just above the underside, again
        // only against windows in front.
        for (std::size_t j = 0; j < i; ++j) {
            const auto& x = list[j].frame;
            if (x.minY() < bottom + 2 && x.maxY() > hangY)
                segments = subtract(segments, x.minX() - 4, x.maxX() + 4);
        }
        // A window whose top lies in the room below the underside, in front or behind, leaves
        // no room for hanging there.
        for (const auto& other : list) {
            if (other.id == w.id)
                continue;
            const auto& x = other.frame;
            if (x.maxY() < bottom && x.maxY() > hangY)
                segments = subtract(segments, x.minX() - 4, x.maxX() + 4);
        }
        segments = dropShorter(std::move(segments), minHangSpan);
        if (!segments.empty())
            newHangs[w.id] = std::move(segments);
    }
    hangs = std::move(newHangs);
}

// ---------------------------------------------------------------- screens

std::optional<Screen> World::screen(Point containing) const {
    for (auto& s : screens_.screens()) {
        if (s.frame.contains(containing))
            return s;
    }
    return std::nullopt;
}

Screen World::screenFor(Point p) const {
    if (auto s = screen(p))
        return *s;
    const auto& all = screens_.screens();

    const Screen* best = nullptr;
    double bestDistance = 0;
    for (auto& s : all) {
        // No screen holds the point, so those above or below it in the same column come first,
        // judged by the height of their middle.
        if (!(p.x >= s.frame.minX() && p.x < s.frame.maxX()))
            continue;
        double d = std::fabs(s.frame.midY() - p.y);
        if (!best || d < bestDistance) {
            best = &s;
            bestDistance = d;
        }
    }
    if (best)
        return *best;

    for (auto& s : all) {
        // Distance to the frame, 0 on an axis where the point is within it: for a screen 0..1000
        // by 0..800, the point (1300, -400) gives 300 and 400, hence 500.
        double dx = std::max({s.frame.minX() - p.x, 0.0, p.x - s.frame.maxX()});
        double dy = std::max({s.frame.minY() - p.y, 0.0, p.y - s.frame.maxY()});
        double d = std::hypot(dx, dy);
        if (!best || d < bestDistance) {
            best = &s;
            bestDistance = d;
        }
    }
    if (best)
        return *best;
    // The rest of the program assumes a screen; with none at all it gets an empty one.
    return screens_.mainScreen().value_or(Screen{});
}

// ---------------------------------------------------------------- floor

std::optional<Rect> World::dockOnFloor(const Screen& scr) const {
    // Matches the screen by its frame, and accepts a Dock whose lower edge is less than 0.7 of a
    // pet above the screen's bottom. The Dock's edge isn't checked, so one at the side that
    // reaches down also counts.
    if (!dock || dock->screenFrame != scr.frame)
        return std::nullopt;
    if (!(dock->rect.minY() < scr.frame.minY() + 0.7 * petSize()))
        return std::nullopt;
    return dock->rect;
}

double World::floorOf(const Screen& scr, double x) const {
    // Only a Dock at the bottom raises the floor to its top, and only strictly between its ends;
    // elsewhere the screen's own ground holds.
    if (dock && dock->edge == DockEdge::bottom) {
        if (auto d = dockOnFloor(scr); d && x > d->minX() && x < d->maxX())
            return d->maxY();
    }
    return scr.ground();
}

double World::floorY(double x, double y) const {
    std::vector<double> floors;
    for (auto& s : screens_.screens()) {
        if (x >= s.frame.minX() && x < s.frame.maxX())
            floors.push_back(floorOf(s, x));
    }
    // Keeps the list from being empty, which front() below relies on.
    if (floors.empty())
        floors.push_back(floorOf(screenFor({x, y}), x));

    std::optional<double> highestBelow;
    double lowest = floors.front();
    for (double f : floors) {
        // The 1-point slack keeps a pet resting a hair under a floor on that floor. With floors at
        // 0 and 900, a height of 1000 gives 900 and 500 gives 0; below all of them the lowest is
        // the answer.
        if (f <= y + 1 && (!highestBelow || f > *highestBelow))
            highestBelow = f;
        lowest = std::min(lowest, f);
    }
    return highestBelow.value_or(lowest);
}

double World::freeFloorX(double x, double w, const Screen& scr) const {
    const Rect& f = scr.frame;
    x = std::max(x, f.minX() + w);
    x = std::min(x, f.maxX() - w);
    auto d = dockOnFloor(scr);
    if (!d || !(x + w > d->minX() && x - w < d->maxX()))
        return x;
    double left = d->minX() - w;
    double right = d->maxX() + w;
    bool leftFits = left >= f.minX() + w;
    bool rightFits = right <= f.maxX() - w;
    if (leftFits && rightFits)
        return std::fabs(x - left) < std::fabs(right - x) ? left : right;
    if (leftFits)
        return left;
    if (rightFits)
        return right;
    return x;
}

// The stretch of floor a walker can use without crossing the Dock. Slivers of 1 point or less are
// dropped, and if nothing remains the whole width is returned, so callers always get a range.
XRange World::floorSegment(Point p) const {
    Screen scr = screenFor(p);
    const Rect& f = scr.frame;
    XRange whole{f.minX(), f.maxX()};
    auto d = dockOnFloor(scr);
    if (!d)
        return whole;
    std::vector<XRange> pieces;
    for (XRange r :
         {XRange{f.minX(), std::max(d->minX(), f.minX())}, XRange{std::min(d->maxX(), f.maxX()), f.maxX()}}) {
        if (r.length() > 1)
            pieces.push_back(r);
    }
    if (pieces.empty())
        return whole;
    for (auto& r : pieces) {
        if (r.contains(p.x))
            return r;
    }
    // The point is over the Dock: with pieces 0..300 and 700..1000, 600 goes to the right one.
    return *nearest(pieces, p.x);
}

std::vector<XRange> World::floorStretches(const Screen& scr, double margin) const {
    const Rect& f = scr.frame;
    std::vector<XRange> pieces;
    if (auto d = dockOnFloor(scr)) {
        pieces = {{f.minX(), d->minX()}, {d->maxX(), f.maxX()}};
    } else {
        pieces = {{f.minX(), f.maxX()}};
    }
    std::vector<XRange> out;
    for (auto& r : pieces) {
        XRange inset{r.lo + margin, r.hi - margin};
        // Drops pieces the margin uses up, including reversed ones from a Dock reaching past the
        // screen, so the result can be empty.
        if (inset.hi > inset.lo)
            out.push_back(inset);
    }
    return out;
}

// ---------------------------------------------------------------- landing and segments

std::optional<LandingHit> World::landing(double x, double fromY, double toY,
                                         std::optional<std::uint32_t> passing) const {
    // Finds the highest platform crossed on the way down from fromY to toY, with half a point of
    // slack at the start. The platform named by passing is ignored, but the floor never is.
    const Platform* best = nullptr;
    for (auto& [id, p] : platforms) {
        if (passing && *passing == id)
            continue;
        if (!(toY <= p.y && p.y <= fromY + 0.5))
            continue;
        bool holds =
            std::any_of(p.segments.begin(), p.segments.end(), [x](const XRange& r) { return r.contains(x); });
        if (holds && (!best || p.y > best->y))
            best = &p;
    }
    double floor = floorY(x, fromY);
    // A platform wins a tie, so landing on the Dock's top yields the Dock's platform where it has
    // one. The floor isn't checked against fromY: a body already below it is put back up on it.
    if (floor >= toY && (!best || floor > best->y))
        return LandingHit{floor, Support::floor()};
    if (best)
        return LandingHit{best->y, Support::platform(best->windowID)};
    return std::nullopt;
}

std::optional<LandingHit> World::nearbyPlatform(double x, double y, double tolerance) const {
    const Platform* best = nullptr;
    double bestDistance = 0;
    for (auto& [id, p] : platforms) {
        bool holds =
            std::any_of(p.segments.begin(), p.segments.end(), [x](const XRange& r) { return r.contains(x); });
        if (!holds)
            continue;
        // Looks both up and down, unlike landing, and leaves the floor out.
        double d = std::fabs(p.y - y);
        if (d <= tolerance && (!best || d < bestDistance)) {
            best = &p;
            bestDistance = d;
        }
    }
    if (!best)
        return std::nullopt;
    return LandingHit{best->y, Support::platform(best->windowID)};
}

bool World::isUncovered(std::uint32_t windowID, double x, double inset) const {
    auto it = platforms.find(windowID);
    if (it == platforms.end())
        return false;
    // The inset keeps x that far from both ends of an uncovered segment, so a body with width
    // doesn't stick out under a covering window.
    return std::any_of(it->second.segments.begin(), it->second.segments.end(),
                       [&](const XRange& r) { return r.lo + inset <= x && x <= r.hi - inset; });
}

std::optional<XRange> World::segment(std::uint32_t windowID, double near) const {
    auto it = platforms.find(windowID);
    if (it == platforms.end())
        return std::nullopt;
    // The result need not hold `near`; callers get the closest uncovered piece, whatever the
    // distance.
    return nearest(it->second.segments, near);
}

std::optional<XRange> World::edgeSegment(std::uint32_t windowID) const {
    auto it = edges.find(windowID);
    if (it == edges.end() || it->second.segments.empty())
        return std::nullopt;
    return it->second.segments.front();
}

std::optional<XRange> World::hangSegment(std::uint32_t windowID, double near) const {
    auto it = hangs.find(windowID);
    if (it == hangs.end())
        return std::nullopt;
    return nearest(it->second, near);
}

std::optional<TrackedWindow> World::window(std::uint32_t windowID) const {
    if (windowID == dockWindowID) {
        if (!dock)
            return std::nullopt;
        // The Dock isn't in `windows`, so its entry is made up here, with 0 as its process.
        return TrackedWindow{dockWindowID, dock->rect, 0};
    }
    for (auto& w : windows) {
        if (w.id == windowID)
            return w;
    }
    return std::nullopt;
}

} // namespace px
