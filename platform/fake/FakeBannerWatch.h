#pragma once
#include "platform/BannerWatch.h"

namespace px {

// Scripted banners; counts how often it was asked.
class FakeBannerWatch final : public BannerWatch {
  public:
    std::optional<int> count() override {
        ++asks;
        return banners;
    }

    // nothing: the desktop cannot be asked
    std::optional<int> banners = 0;
    int asks = 0;
};

} // namespace px
