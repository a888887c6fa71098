#pragma once
#include "app/items/ToyView.h"
#include "app/pet/ToyKind.h"
#include "app/world/Body.h"
#include "app/world/ItemWindow.h"
#include "kit/core/Geometry.h"
#include "kit/model/PetId.h"
#include "kit/sprites/SpriteFrame.h"
#include "platform/ContextMenus.h"

#include <memory>
#include <optional>
#include <vector>

namespace px {

class ToyManager;

// One toy lying on the desktop: its body, its window (two for the box, whose front part covers a
// pet sitting in it), rolling and slowing down, bouncing off the ends of the floor, falling off a
// window, the cup tipping over and fading, following the pet that carries it, and the user's
// clicks, drags and throws. Pets are held by id: a pet that is gone is simply not found.
class Toy {
  public:
    // A toy of `kind` at `at` flying off at `vel`; its windows show at once.
    Toy(ToyManager& manager, ToyKind kind, Point at, Vec vel);
    ~Toy();
    Toy(const Toy&) = delete;
    Toy& operator=(const Toy&) = delete;

    const ToyKind kind;
    Body body;
    // Rolling speed along the support, points per second, positive to the right.
    double roll = 0;
    // The pets sitting in the box.
    std::vector<PetId> occupants;
    bool tipped = false;
    double tippedFor = 0;
    // Distance rolled so far (signed); picks the yarn's and the ball's picture.
    double rolled = 0;
    // The pet carrying the toy in its mouth.
    std::optional<PetId> heldBy;
    bool dragging = false;
    bool dragMoved = false;
    Point dragStart;
    Vec grab;
    struct Sample {
        Point p;
        double t;
    };
    std::optional<Sample> lastDrag;
    Vec throwVel;
    // It fell fast or off a window edge since it last landed: a cup tips over on landing.
    bool fellFar = false;

    // The size of one art pixel in points.
    double px() const;
    // The picture to show now.
    SpriteFramePtr frame() const;
    // It neither flies nor is held.
    bool resting() const;
    double width() const;
    double height() const;
    double halfWidth() const { return width() / 2; }

    // One frame of `dt` seconds.
    void tick(double dt);

    void mouseDown(Point at);
    void mouseDragged(Point to);
    void mouseUp(Point at);
    Menu contextMenu();

    OverlayWindow& back() { return back_.overlay(); }
    OverlayWindow* front() { return front_ ? &front_->overlay() : nullptr; }
    ToyView& backView() { return *backView_; }
    ToyView* frontView() { return frontView_.get(); }
    // Whether the toy is hidden now (a call or a full-screen window where it lies, or its
    // carrier is outside).
    bool hidden() const { return backView_->hidden(); }

    // Lays out the windows and hands the pictures to the views.
    void update();

  private:
    void onMouse(const OverlayMouseEvent& e);
    void setHidden(bool hidden);
    void rollAlong(double dt);

    ToyManager& manager_;
    ItemWindow back_;
    std::unique_ptr<ItemWindow> front_;
    std::unique_ptr<ToyView> backView_;
    std::unique_ptr<ToyView> frontView_;
};

} // namespace px
