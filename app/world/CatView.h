#pragma once
#include "app/world/MouseOwner.h"
#include "kit/core/Geometry.h"
#include "kit/sprites/Particle.h"
#include "kit/sprites/PixelImage.h"
#include "kit/sprites/SpriteFrame.h"
#include "platform/ContextMenus.h"
#include "platform/OverlayWindow.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace px {

class TextRenderer;

// The pet view: draws the pet's sprite frame without interpolation, its particles with their fade
// and its name tag into the pet's overlay window, takes the mouse only over the figure (the frame's
// solid pixels and one sprite pixel around them), and hands the mouse to the pet.
//
// The view is not flipped: y grows upwards from its bottom edge. It is 32 x 44 times `pixelScale`
// points: the sprite fills the bottom 32 x 32 square, the band above leaves room for particles and
// the tag. It draws at most once per frame, when the overlay host flushes, and only after show(),
// setName() or a change of scale or visibility marked it.
class CatView {
  public:
    // Draws into `window` and hands it the mouse. `text` renders the name tag and `menus` pops up the
    // context menu; without them there is no tag and no menu.
    explicit CatView(OverlayWindow& window, TextRenderer* text = nullptr, ContextMenus* menus = nullptr);
    ~CatView();
    CatView(const CatView&) = delete;
    CatView& operator=(const CatView&) = delete;

    // The owner that receives the mouse; when it is gone, events are dropped.
    std::weak_ptr<MouseOwner> cat;

    double pixelScale() const { return pixelScale_; }
    // Points per sprite pixel (the pet scale); also sizes the view to 32 x 44 times it.
    void setPixelScale(double scale);
    Size size() const { return {32 * pixelScale_, 44 * pixelScale_}; }
    // Screen pixels per point (2 on a 192 dpi screen): the name tag grows by it, like the text
    // of the windows beside it.
    void setScreenScale(double scale);
    const SpriteFramePtr& frameRef() const { return frameRef_; }
    bool facingRight() const { return facingRight_; }
    const std::vector<Particle>& particles() const { return particles_; }
    const std::optional<std::string>& name() const { return name_; }

    // The frame to draw, the facing and the particles. Marks the view for drawing unless the same
    // frame object shows with the same facing and neither the old nor the new particle list has any.
    void show(SpriteFramePtr frame, bool facingRight, std::vector<Particle> particles);
    // Shows (text) or removes (nothing) the name tag; marks the view only when the text changes.
    void setName(std::optional<std::string> name);
    void setHidden(bool hidden);
    bool isHidden() const { return hidden_; }

    bool needsDisplay() const { return needsDisplay_; }
    // Draws and hands the picture and the figure's mouse area to the window, if marked.
    void displayIfNeeded();
    // The whole view as a picture of its size in pixels; the kept picture of the figure itself when
    // nothing goes over it.
    PixelImagePtr draw();

    // Whether the pointer at `p` (world) is over the figure of a view shown in a window at `frame`:
    // inside the sprite square, and one of the nine frame pixels around the one under it is solid.
    bool hit(Point p, const Rect& frame) const;
    // The same rule for every pixel of the view (rows from the top): where the window takes the mouse.
    OverlayMask hitMask() const;

    // The name tag's font size for a pet scale: 3.7 points per sprite pixel, held between 10 and 13.
    static double tagFontSize(double pixelScale);
    struct TagLayout {
        double fontSize = 0;
        Size text;        // the measured text
        Rect tag;         // the rounded tag, view coordinates
        Point textOrigin; // bottom-left of the text's box
    };
    // Where the tag goes for the current name and frame; nothing without a name, a frame or a renderer.
    std::optional<TagLayout> tagLayout() const;

    // Whether the pointer is over the figure now (the window's enter and leave).
    bool pointerInside() const { return pointerInside_; }
    // How often the view drew (for tests).
    int drawCount() const { return drawCount_; }

    // Opacity of a particle: whole for the first 60 % of its life, then fading linearly to 0 at its end.
    static double particleOpacity(const Particle& p);

  private:
    void onMouse(const OverlayMouseEvent& e);
    void setNeedsDisplay() { needsDisplay_ = true; }

    OverlayWindow& window_;
    TextRenderer* text_;
    ContextMenus* menus_;
    double pixelScale_ = 3.0;
    double screenScale_ = 1.0;
    SpriteFramePtr frameRef_;
    bool facingRight_ = true;
    std::vector<Particle> particles_;
    // Where and how strongly the particles were drawn last: particles that drift by less than a
    // sprite pixel between two frames leave the picture as it is.
    struct ParticleLook {
        Glyph glyph;
        double x, y;
        long alpha;
        friend bool operator==(const ParticleLook&, const ParticleLook&) = default;
    };
    static std::vector<ParticleLook> looks(const std::vector<Particle>& particles);
    std::vector<ParticleLook> shownLooks_;
    std::optional<std::string> name_;
    bool hidden_ = false;
    bool needsDisplay_ = true;
    bool pointerInside_ = false;
    int drawCount_ = 0;

    // what the window got last, so the mouse area is recomputed only when the figure changes
    SpriteFramePtr maskFrame_;
    bool maskFacing_ = true;
    double maskScale_ = 0;
    bool maskHidden_ = false;
    bool maskSent_ = false;

    // pictures of the figure alone (no particles, no tag) in the frames shown last, least recently
    // shown first; the frame is held so that its identity cannot be taken by another one. Two
    // cover a breathing or blinking pose that swings between two frames; a longer cycle (a walk)
    // draws its frames anew, which costs less than keeping them: each picture of a pet at scale 3
    // is 50 kB with its mouse area, for every pet on the desktop.
    struct Drawn {
        SpriteFramePtr frame;
        bool facingRight;
        double scale;
        PixelImagePtr image;
        OverlayMask mask;
    };
    static constexpr std::size_t maxDrawn = 2;
    std::vector<Drawn> drawn_;
    // The kept picture and mouse area of the frame shown now (drawn and kept if new).
    const Drawn& figure();
    // The figure picture the last draw() started from (none for a blank one) and the box of what
    // it drew over it; the same of the picture the window got last. Two pictures over one figure
    // differ only inside their two boxes.
    PixelImagePtr drawnBase_;
    PixelBox drawnMarks_;
    // Pictures drawn over a figure, each with the figure it started from and the box drawn over
    // it. One that nobody else holds any more (the window let it go) is drawn into again: over the
    // same figure only its marks are put back, so a sleeping pet's frame neither allocates nor
    // copies a whole picture.
    struct Canvas {
        std::shared_ptr<PixelImage> image;
        PixelImagePtr base;
        PixelBox marks;
    };
    static constexpr std::size_t maxCanvases = 3;
    std::vector<Canvas> canvases_;
    // A picture showing `base` alone, to draw marks over, and its place among the canvases (none
    // when all are held).
    std::pair<std::shared_ptr<PixelImage>, Canvas*> canvasOver(const PixelImagePtr& base);
    PixelImagePtr handedBase_;
    PixelBox handedMarks_;
    std::shared_ptr<PixelImage> blank() const;

    // the rendered tag text, kept while name and size stay
    std::string tagText_;
    double tagSize_ = 0;
    PixelImagePtr tagImage_;
};

} // namespace px
