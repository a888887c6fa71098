#pragma once
#include "app/items/PropView.h"
#include "app/pet/PropKind.h"
#include "app/world/Body.h"
#include "app/world/ItemWindow.h"
#include "kit/core/Geometry.h"
#include "kit/model/PetId.h"
#include "kit/sprites/SpriteFrame.h"
#include "platform/ContextMenus.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace px {

class PropManager;

// One bowl, fountain or litter box on the desktop: its body, window and pictures, the pet that
// reserved it and the state of a drag with the mouse.
class Prop {
  public:
    // A prop of `kind` showing the art `file`, its body at `at` in the air so it settles.
    Prop(PropManager& manager, PropKind kind, Point at, std::string file);
    ~Prop();
    Prop(const Prop&) = delete;
    Prop& operator=(const Prop&) = delete;

    const PropKind kind;
    Body body;
    std::optional<PetId> usedBy;
    double useTime = 0;
    const std::vector<SpriteFramePtr> frames;
    const std::string file;
    double animTime = 0;
    bool dragging = false;
    bool dragMoved = false;
    Point dragStart;
    Vec grab;

    OverlayWindow& window() { return window_.overlay(); }
    PropView& view() { return view_; }

    // On screen, at the current scale (three prop art pixels to a pet art pixel).
    double width() const;
    double height() const;
    // The frame for the current level, fountain state and dirt; none without frames.
    SpriteFramePtr currentFrame();
    // Where a pet at petX stands to use the prop, and which way it faces.
    struct Spot {
        double x;
        bool faceRight;
    };
    Spot spot(double petX) const;

    // Window origin from the body (rounded, sent only when it changed); the size from the scale.
    void place();
    void applyScale();

    void mouseDown(Point at);
    void mouseDragged(Point to);
    void mouseUp(Point at);
    Menu contextMenu();

  private:
    void onMouse(const OverlayMouseEvent& e);

    PropManager& manager_;
    ItemWindow window_;
    PropView view_;
    std::map<int, std::vector<SpriteFramePtr>> dirty_;
};

} // namespace px
