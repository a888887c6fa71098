#pragma once
#include "platform/CaptureScreens.h"

#include <memory>

namespace px {

class XConnection;

// Click captures on X11: one input-only override-redirect window over every monitor, with an
// active grab of the pointer and the keyboard while it is open. The server gives both grabs back
// by itself when the program goes, however it goes.
class XCaptureScreens final : public CaptureScreens {
  public:
    explicit XCaptureScreens(std::shared_ptr<XConnection> connection);
    std::unique_ptr<CaptureSurface> open(const CaptureLook& look,
                                         std::function<void(const CaptureEvent&)> events) override;

  private:
    std::shared_ptr<XConnection> conn_;
};

} // namespace px
