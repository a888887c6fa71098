#pragma once
#include "platform/Desktop.h"

#include <vector>

namespace px {

// Records what went to the clipboard and what was shown in the file manager.
class FakeDesktopServices final : public Desktop {
  public:
    struct Copy {
        int width, height;
        Size points;
    };
    std::vector<Copy> copies;
    std::vector<std::filesystem::path> revealed;

    void copyImage(const PixelImage& image, Size points) override {
        copies.push_back({image.width, image.height, points});
    }
    void reveal(const std::filesystem::path& file) override { revealed.push_back(file); }
};

} // namespace px
