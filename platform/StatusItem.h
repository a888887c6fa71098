#pragma once
#include "kit/sprites/PixelCanvas.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace px {

// The application's icon in the desktop's status area (the panel's tray).
class StatusItem {
  public:
    virtual ~StatusItem() = default;

    // The icon art as a mask: only the alpha of `art` counts, the backend draws it in the ink that
    // suits the panel. Absent: an empty icon that can still be clicked.
    virtual void setTemplateImage(std::optional<PixelCanvas> art) = 0;
    virtual void setToolTip(const std::string& text) = 0;
    // The greyed look; the item stays clickable.
    virtual void setAppearsDisabled(bool disabled) = 0;
    // Runs on a left or a right click alike.
    virtual void setAction(std::function<void()> action) = 0;
    // Where the icon is on screen (x, y, width, height), when the tray says.
    virtual std::optional<std::array<int, 4>> geometry() const { return std::nullopt; }
};

} // namespace px
