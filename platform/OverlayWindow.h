#pragma once
#include "kit/core/Geometry.h"
#include "kit/sprites/PixelImage.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace px {

// Where an overlay takes the mouse: one entry per pixel of its content, rows from the top,
// non-zero where a click belongs to the overlay.
struct OverlayMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;

    OverlayMask() = default;
    OverlayMask(int w, int h)
        : width(w), height(h), bits(w > 0 && h > 0 ? std::size_t(w) * std::size_t(h) : 0, 0) {}
    bool at(int x, int y) const { return bits[std::size_t(y) * width + x] != 0; }
    void set(int x, int y, bool on = true) { bits[std::size_t(y) * width + x] = on ? 1 : 0; }
    friend bool operator==(const OverlayMask&, const OverlayMask&) = default;
};

enum class MouseButton { left, right, middle, other };

struct OverlayMouseEvent {
    enum class Kind { down, up, moved, dragged, entered, exited };
    Kind kind = Kind::moved;
    MouseButton button = MouseButton::left; // the button of a down or up
    Point location;                         // the pointer in world coordinates, not the window's
};

// A borderless, transparent window over the desktop that shows one picture: a pet, an item, an
// effect. It never takes the keyboard focus, shows on every virtual desktop, may sit partly off
// screen, and lets the mouse through except where its input mask says otherwise.
//
// Changes are collected and sent to the window system by OverlayHost::flush(), once per frame;
// a change that changes nothing sends nothing.
class OverlayWindow {
  public:
    virtual ~OverlayWindow() = default;

    // Position and size in world points. The content image should have the size in pixels.
    virtual void setFrame(const Rect& frame) = 0;
    virtual Rect frame() const = 0;

    // Stacking: levels of 1 and up float above every other application's window, higher levels
    // above lower ones. Level 0 is among the other applications' windows; orderAbove/orderBelow
    // put the overlay on level 0 directly above or below that window and keep it there.
    virtual void setLevel(int level) = 0;
    virtual int level() const = 0;
    virtual void orderAbove(std::uint32_t windowId) = 0;
    virtual void orderBelow(std::uint32_t windowId) = 0;

    // Shows the overlay in front of its level, whether or not the app is active; orderOut hides it.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;

    // The picture, of the frame's size in pixels; the overlay keeps it until the next one. Handing
    // over a picture equal to the last one sends nothing.
    virtual void setImage(PixelImagePtr image) = 0;
    // The same, from a view that knows where the new picture can differ from the one it handed over
    // last: outside `changed` the two are the same pixels. The overlay then looks for what to send
    // only there.
    virtual void updateImage(PixelImagePtr image, const PixelBox& changed) {
        (void)changed;
        setImage(std::move(image));
    }
    // Where the overlay takes the mouse while it does not ignore it (nowhere by default).
    virtual void setInputMask(OverlayMask mask) = 0;
    // A new overlay ignores the mouse: every event goes to the windows below.
    virtual void setIgnoresMouse(bool ignores) = 0;
    virtual bool ignoresMouse() const = 0;
    // How opaque the whole overlay is, 0 to 1; a new overlay is opaque. At 0 it shows nothing and
    // takes no click. Without a compositor nothing can be translucent: the overlay then shows
    // while the value is at least one half.
    virtual void setAlpha(double alpha) = 0;
    virtual double alpha() const = 0;

    // Keeps the pointer for a drag: until releasePointer() every pointer event goes to this
    // overlay wherever the pointer is, so the release is never lost. Escape while it holds lets go
    // and arrives as a release of the left button where the pointer is. One overlay holds at a time.
    virtual void holdPointer() = 0;
    virtual void releasePointer() = 0;
    virtual bool holdsPointer() const = 0;

    // Receives the mouse buttons, motion, enter and leave of this overlay, on the main thread.
    virtual void setMouseHandler(std::function<void(const OverlayMouseEvent&)> handler) = 0;
    // Called by flush() before anything is sent while the overlay is shown, so that its view can
    // draw what changed since the last frame (and call setImage) once per frame.
    virtual void setDisplayHandler(std::function<void()> handler) = 0;
};

} // namespace px
