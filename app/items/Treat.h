#pragma once
#include "app/world/Body.h"
#include "app/world/CloudView.h"
#include "app/world/ItemWindow.h"
#include "kit/model/PetId.h"

#include <optional>

namespace px {

// One thrown treat: flies, bounces, rests on a window top or the floor, is claimed by a pet and
// eaten, or fades away when nobody wants it.
class Treat {
  public:
    // A treat with its window at `at` flying off at `vel`; `lifetime` is how long it may lie
    // unclaimed before it fades.
    Treat(OverlayHost& host, int id, Point at, Vec vel, double lifetime, double scale);
    ~Treat();
    Treat(const Treat&) = delete;
    Treat& operator=(const Treat&) = delete;

    const int id;
    Body body;
    std::optional<PetId> claimedBy;
    double claimTime = 0;
    double age = 0;
    double lifetime;
    double fade = 0;

    bool rests() const {
        return body.support.kind != Support::Kind::air && body.support.kind != Support::Kind::held;
    }
    // The window to the glyph's size at this scale.
    void applyScale(double scale);
    // The window's origin from the body, sent only when its rounded value changed.
    void place(double scale);
    OverlayWindow& window() { return window_.overlay(); }

  private:
    ItemWindow window_;
    CloudView view_;
};

} // namespace px
