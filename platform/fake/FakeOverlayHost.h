#pragma once
#include "platform/OverlayHost.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace px {

class FakeOverlayHost;

// An overlay that records what it was told and what a flush would have sent.
class FakeOverlayWindow final : public OverlayWindow {
  public:
    struct Order {
        bool above = true;
        std::uint32_t windowId = 0;
        friend bool operator==(const Order&, const Order&) = default;
    };
    // What the last flush sent for this overlay.
    struct Sent {
        int moves = 0;
        int images = 0;
        int masks = 0;
        int maps = 0;
        int unmaps = 0;
        int total() const { return moves + images + masks + maps + unmaps; }
    };

    FakeOverlayWindow(FakeOverlayHost* host, const Rect& frame, int level);
    ~FakeOverlayWindow() override;

    void setFrame(const Rect& frame) override { frame_ = frame; }
    Rect frame() const override { return frame_; }
    void setLevel(int level) override;
    int level() const override { return level_; }
    void orderAbove(std::uint32_t windowId) override;
    void orderBelow(std::uint32_t windowId) override;
    void orderFront() override { visible_ = true; }
    void orderOut() override { visible_ = false; }
    bool isVisible() const override { return visible_; }
    void setImage(PixelImagePtr image) override;
    void updateImage(PixelImagePtr image, const PixelBox& changed) override;
    void setInputMask(OverlayMask mask) override { mask_ = std::move(mask); }
    void setIgnoresMouse(bool ignores) override;
    bool ignoresMouse() const override { return ignores_; }
    void setAlpha(double alpha) override { alpha_ = alpha; }
    double alpha() const override { return alpha_; }
    void holdPointer() override;
    void releasePointer() override;
    bool holdsPointer() const override;
    void setMouseHandler(std::function<void(const OverlayMouseEvent&)> handler) override {
        mouse_ = std::move(handler);
    }
    void setDisplayHandler(std::function<void()> handler) override { display_ = std::move(handler); }

    // Test side.
    const PixelImagePtr& image() const { return image_; }
    // Where the last picture could differ from the one before, as its view said; none when it
    // did not say.
    const std::optional<PixelBox>& changed() const { return changed_; }
    const OverlayMask& inputMask() const { return mask_; }
    std::optional<Order> order() const { return order_; }
    int imagesSet() const { return imagesSet_; }
    int ignoreWrites() const { return ignoreWrites_; }
    const Sent& lastSent() const { return sent_; }
    // Hands an event to the overlay's mouse handler, as the window system would.
    void deliver(const OverlayMouseEvent& e) const {
        if (mouse_)
            mouse_(e);
    }

  private:
    friend class FakeOverlayHost;
    void flush();

    FakeOverlayHost* host_;
    Rect frame_;
    int level_;
    std::optional<Order> order_;
    bool visible_ = false;
    PixelImagePtr image_;
    std::optional<PixelBox> changed_;
    OverlayMask mask_;
    bool ignores_ = true;
    double alpha_ = 1;
    int imagesSet_ = 0;
    int ignoreWrites_ = 0;
    std::function<void(const OverlayMouseEvent&)> mouse_;
    std::function<void()> display_;

    // what the window system was last sent
    struct Shown {
        Rect frame;
        bool visible = false;
        PixelImagePtr image;
        OverlayMask mask;
        bool ignores = true;
    } shown_;
    Sent sent_;
};

// Overlays in memory. Must outlive the overlays it made.
class FakeOverlayHost final : public OverlayHost {
  public:
    std::unique_ptr<OverlayWindow> create(const Rect& frame, int level) override;
    void flush() override;
    Point mouseLocation() override { return mouse; }
    void keepOwnWindow(std::uint32_t windowId, int level) override { ownWindows[windowId] = level; }
    void forgetOwnWindow(std::uint32_t windowId) override { ownWindows.erase(windowId); }

    Point mouse;
    // The overlay that holds the pointer for a drag, if any.
    FakeOverlayWindow* pointerHolder = nullptr;
    // The user presses Escape: the overlay holding the pointer lets go and gets a left release at
    // `mouse`. False when no overlay held it.
    bool pressEscape();
    // our own windows kept in the level order, by id
    std::map<std::uint32_t, int> ownWindows;
    int flushes = 0;
    const std::vector<FakeOverlayWindow*>& windows() const { return windows_; }

  private:
    friend class FakeOverlayWindow;
    std::vector<FakeOverlayWindow*> windows_;
};

} // namespace px
