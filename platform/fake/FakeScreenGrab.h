/*
 * Builds a one-colour image for a requested area and looks up window frames in a preset map; a
 * test scripts both through the public fields.
 */
#pragma once
#include "platform/ScreenGrab.h"

#include <map>
#include <memory>
#include <vector>

namespace px {

// Screens of one colour; records the areas asked for.
class FakeScreenGrab final : public ScreenGrab {
  public:
    PixelImagePtr grab(const Rect& area) override {
        // Recorded before the broken check, so failed grabs are listed too.
        grabbed.push_back(area);
        if (broken)
            return nullptr;
        auto image = std::make_shared<PixelImage>();
        image->width = int(area.width);
        image->height = int(area.height);
        // One value per pixel: an area of 10 by 4 gives 40 copies of colour.
        image->argb.assign(std::size_t(image->width) * std::size_t(image->height), colour);
        return image;
    }
    std::optional<Rect> windowFrame(std::uint64_t nativeId) override {
        auto it = windows.find(nativeId);
        if (it == windows.end())
            return std::nullopt;
        return it->second;
    }

    std::uint32_t colour = 0xff336699;
    bool broken = false;
    std::vector<Rect> grabbed;
    std::map<std::uint64_t, Rect> windows;
};

} // namespace px
