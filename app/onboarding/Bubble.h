#pragma once
#include "app/onboarding/BubbleView.h"
#include "app/world/ItemWindow.h"
#include "kit/core/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace px {

class BubbleArt;
class OverlayHost;

// One speech bubble on the desktop: a small overlay above the pets that follows its anchor, fades
// in, stays on its screen with the tail still pointing at the anchor, and fades out at the end of
// its life. It never takes the focus; it takes clicks only when told to (a click closes it).
class Bubble {
  public:
    struct Anchor {
        Point point;
        // The bubble hangs below the point, tail up (else it stands on it, tail down).
        bool below = false;
    };
    using AnchorFn = std::function<std::optional<Anchor>()>;

    struct Collaborators {
        OverlayHost& overlays;
        BubbleArt& art;
        // The frame of the screen holding a point, else of the main screen; none without screens.
        std::function<std::optional<Rect>(Point)> screenAt;
        // Nothing is to be drawn at this point (a full-screen application there).
        std::function<bool(Point)> hides;
        // Screen pixels per point: the bubble is laid out in points and drawn this much larger.
        double scale = 1;
    };

    static constexpr double fadeIn = 0.25;
    static constexpr double fadeOut = 0.4;
    static constexpr double clickFade = 0.3;

    Bubble(Collaborators c, std::string title, std::string text, AnchorFn anchor);
    Bubble(const Bubble&) = delete;
    Bubble& operator=(const Bubble&) = delete;

    // Fade, place at the anchor, end of life.
    void tick(double dt);
    // Lets the bubble take clicks (a click closes it).
    void takeClicks();
    // A click: the bubble fades out over its last 0.3 s.
    void click();

    OverlayWindow& window() { return window_.overlay(); }
    const BubbleView& view() const { return view_; }
    bool hidden() const { return hidden_; }

    double life = 6;
    bool clickToClose = false;
    double age = 0;
    bool done = false;

  private:
    void redraw();

    Collaborators c_;
    ItemWindow window_;
    BubbleView view_;
    BubbleArt::Measure measure_;
    Size size_;
    AnchorFn anchor_;
    bool hidden_ = false;
    bool takesClicks_ = false;
};

} // namespace px
