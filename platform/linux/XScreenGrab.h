#pragma once
#include "platform/ScreenGrab.h"

#include <memory>

namespace px {

class XConnection;

// Screen pictures on X11: the root window's contents, read with one image request, which shows
// whatever is on top there, override-redirect overlays included.
class XScreenGrab final : public ScreenGrab {
  public:
    explicit XScreenGrab(std::shared_ptr<XConnection> connection);
    PixelImagePtr grab(const Rect& area) override;
    std::optional<Rect> windowFrame(std::uint64_t nativeId) override;

  private:
    std::shared_ptr<XConnection> conn_;
};

} // namespace px
