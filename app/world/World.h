#pragma once
#include "app/world/DockShape.h"
#include "app/world/LandingHit.h"
#include "app/world/Platform.h"
#include "app/world/TrackedWindow.h"
#include "kit/core/Geometry.h"
#include "platform/Screens.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace px {

class AppSettings;
class DockInfo;
class MediaClock;
class MissionControl;
class WindowList;

// The desktop as a stage: the other applications' windows front to back, their walkable tops,
// full top edges and undersides, the Dock block and the active window, with the floor and
// landing queries everything that moves asks. Nothing runs by itself: the frame loop calls
// refresh() when it needs a fresh picture. Main thread only.
class World {
  public:
    // Stands for the Dock wherever a window number is expected.
    static constexpr std::uint32_t dockWindowID = 0xFFFFFF00;

    struct Collaborators {
        Screens& screens;
        WindowList& windowList;
        DockInfo& dockInfo;
        MissionControl& missionControl;
        MediaClock& clock;
        const AppSettings& settings;
        // The value of "PX_DOCK" when set.
        std::optional<std::string> dockOverride;
        // Windows of this process are never tracked.
        std::int32_t myPID = 0;
    };

    explicit World(Collaborators c);
    static World& shared();

    // ---- state, read by the frame loop, the pets and the items
    std::vector<TrackedWindow> windows;
    std::map<std::uint32_t, Platform> platforms;
    std::map<std::uint32_t, Platform> edges;
    std::map<std::uint32_t, std::vector<XRange>> hangs;
    std::optional<std::uint32_t> activeWindowID;
    std::optional<DockShape::Block> dock;
    // When the frame loop last asked for a refresh; written only by the frame loop.
    double lastRefresh = 0;
    const std::int32_t myPID;
    double frozenUntil = 0;
    bool trustNext = false;
    bool inExpose = false;
    double lastMove = 0;

    // Reads the window list and rebuilds everything from it, unless the picture cannot be trusted
    // right now (Mission Control, the shrink animation of windows) or no list comes back.
    void refresh();

    // ---- screens
    std::optional<Screen> screen(Point containing) const;
    // A screen for any point: the one holding it, else the one in its column with the nearest
    // middle, else the nearest one.
    Screen screenFor(Point p) const;
    // The display the user works on, else the first one; nothing without displays.
    std::optional<Screen> mainScreen() const;
    const std::vector<Screen>& allScreens() const;
    // The displays or the shown workspace changed.
    Signal<>& displaysChanged() { return screens_.changed; }

    // ---- queries
    // The pet size on the screen: 32 times the sprite pixel size.
    double petSize() const;
    std::optional<Rect> dockOnFloor(const Screen& screen) const;
    double floorY(double x, double y) const;
    double freeFloorX(double x, double halfWidth, const Screen& screen) const;
    XRange floorSegment(Point near) const;
    std::vector<XRange> floorStretches(const Screen& screen, double margin) const;
    // Where a body falling at x from fromY to toY comes to rest. `passing` is a window top the
    // body flies through without landing on it (the one a pet has just jumped off).
    std::optional<LandingHit> landing(double x, double fromY, double toY,
                                      std::optional<std::uint32_t> passing = std::nullopt) const;
    std::optional<LandingHit> nearbyPlatform(double x, double y, double tolerance) const;
    bool isUncovered(std::uint32_t windowID, double x, double inset) const;
    std::optional<XRange> segment(std::uint32_t windowID, double near) const;
    std::optional<XRange> edgeSegment(std::uint32_t windowID) const;
    std::optional<XRange> hangSegment(std::uint32_t windowID, double near) const;
    std::optional<TrackedWindow> window(std::uint32_t windowID) const;

    // Cuts the interval a..b out of the ranges; ends that touch the interval stay.
    static std::vector<XRange> subtract(const std::vector<XRange>& ranges, double a, double b);

    DockShape& dockShape() { return dockShape_; }

  private:
    void computePlatforms();
    double floorOf(const Screen& screen, double x) const;

    Screens& screens_;
    WindowList& windowList_;
    DockInfo& dockInfo_;
    MissionControl& missionControl_;
    MediaClock& clock_;
    const AppSettings& settings_;
    std::optional<std::string> dockOverride_;
    DockShape dockShape_;
};

} // namespace px
