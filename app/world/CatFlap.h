#pragma once
#include "app/world/CloudView.h"
#include "app/world/ItemWindow.h"
#include "kit/props/FlapArt.h"

#include <functional>
#include <memory>
#include <optional>

namespace px {

class AppSettings;
class OverlayHost;
class World;

// The cat flap: a small door on the floor at the bottom right of the main screen, beside a bottom
// panel and never on it. It fades in when pets are about to pass and out a moment after the last
// one went through, unless it is permanent; each passage makes it swing open and shut. While a dog
// waits at it, a click on it lets the dog out.
class CatFlap {
  public:
    struct Collaborators {
        OverlayHost& overlays;
        World& world;
        const AppSettings& settings;
        const FlapArt& art;
        // Some pet waits at the flap to be let out: only then does the flap take the mouse.
        std::function<bool()> someoneWaits;
        // The user clicked the flap.
        std::function<void()> clicked;
        // Whether something standing at a point is not to be drawn now (a full-screen application
        // covers it); never without.
        std::function<bool(Point)> hides;
    };
    struct Place {
        double x, floorY;
    };

    explicit CatFlap(Collaborators c);

    // Places the flap and fades it in.
    void show();
    // Moves the flap to its place on the current desktop (after the screens changed), its fade
    // and swing as they are.
    void moveToPlace();
    // One frame: the place check of a permanent flap, the hide timer, the swing, the mouse and the fade.
    void tick(double dt);
    // A pet passes: the door swings, without playing the opening again while it is still open.
    void startSwing();
    // Where the flap stands on the current desktop: the main screen's right end, beside a panel there.
    Place place() const;

    // Shown or fading in (also while a full-screen application covers it).
    bool shown() const { return targetAlpha > 0; }
    // A full-screen application covers it now.
    bool covered() const { return covered_; }
    const FlapArt& art() const { return art_; }
    // The flap's window, made by the first show().
    OverlayWindow* window() { return window_ ? &window_->overlay() : nullptr; }

    double swing = 0;
    std::optional<double> hideIn;
    double alpha = 0;
    double targetAlpha = 0;
    double x = 0;
    double floorY = 0;
    bool permanent = false;
    double checkIn = 3;

  private:
    double scale() const;

    OverlayHost& overlays_;
    World& world_;
    const AppSettings& settings_;
    const FlapArt& art_;
    std::function<bool()> someoneWaits_;
    std::function<void()> clicked_;
    std::function<bool(Point)> hides_;
    std::unique_ptr<ItemWindow> window_;
    std::unique_ptr<CloudView> view_;
    bool takesMouse_ = false;
    // A full-screen application covers the flap: its window shows nothing and takes no click.
    bool covered_ = false;
};

} // namespace px
