#pragma once
#include "kit/sprites/PixelImage.h"
#include "platform/OverlayWindow.h"

namespace px {

// A view that shows one picture scaled into its whole window, nearest neighbour (the fight clouds).
class CloudView {
  public:
    explicit CloudView(OverlayWindow& window);
    ~CloudView();
    CloudView(const CloudView&) = delete;
    CloudView& operator=(const CloudView&) = delete;

    const PixelImagePtr& image() const { return image_; }
    void setImage(PixelImagePtr image);

    // Draws when the picture or the window's size changed since the last time.
    void displayIfNeeded();

  private:
    OverlayWindow& window_;
    PixelImagePtr image_;
    bool needsDisplay_ = true;
    int drawnWidth_ = -1, drawnHeight_ = -1;
};

} // namespace px
