#pragma once
#include "app/world/ItemWindow.h"
#include "app/world/Support.h"
#include "kit/core/Geometry.h"
#include "kit/sprites/PixelImage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace px {

class AppSettings;
class Environment;
class PowerMonitor;
class Random;
class WallClock;
class World;

// The patch of warm sunlight on the floor of the main screen during the day: a slanted shaft with
// a bright pool at its foot and a few drifting specks of dust. It wanders from the left end of the
// floor in the morning to the right end in the evening, leans with the hour, is weaker on short
// days and near sunrise and sunset, and stays away on cloudy days and at night. Pets like to lie
// in it. The frame loop ticks it every frame, also while the pets are paused.
class SunSpot {
  public:
    struct Collaborators {
        OverlayHost& overlays;
        const World& world;
        const AppSettings& settings;
        const WallClock& wallClock;
        const Environment& environment;
        Random& random;
        // Absent: on mains power, no low-power mode.
        const PowerMonitor* power = nullptr;
        // Whether a full-screen window covers a point; nothing is covered when absent.
        std::function<bool(Point)> hides;
        // The event log.
        std::function<void(std::string_view)> note;
    };

    explicit SunSpot(Collaborators c);
    ~SunSpot();
    SunSpot(const SunSpot&) = delete;
    SunSpot& operator=(const SunSpot&) = delete;

    // Moves the sun's own clock on by dt; at most every 2 s (and on the first frame) it decides
    // whether and where the patch shows; in between it only animates.
    void tick(double dt);

    // Where in the patch a pet at `pos` on `support` may lie down, given where the other pets
    // are: none when the patch is hidden, the pet is not on the floor at the patch's height or is
    // more than 1600 points away, or two others lie in it already.
    std::optional<double> spot(Point pos, const Support& support, const std::vector<Point>& others);
    // The patch is shown and the point lies in it.
    bool covers(Point p) const;

    bool isShown() const { return shown_; }
    // What the patch shows now over its frame (one pixel a point); none while it is not shown.
    PixelImagePtr picture() const;
    Rect frame() const;
    // The foot of the patch: its middle on the floor line.
    Point center() const { return center_; }
    double strength() const { return strength_; }
    OverlayWindow& window() { return window_.overlay(); }

  private:
    class View;

    void place();

    Collaborators c_;
    ItemWindow window_;
    std::unique_ptr<View> view_;
    double lastPlace_ = -10;
    double clock_ = 0;
    bool shown_ = false;
    Point center_;
    double strength_ = 0;
};

} // namespace px
