#pragma once
#include <optional>

namespace px {

// The notification banners on screen now.
class BannerWatch {
  public:
    virtual ~BannerWatch() = default;
    // How many banners show; nothing when the desktop cannot be asked.
    virtual std::optional<int> count() = 0;
};

} // namespace px
