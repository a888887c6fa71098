#pragma once
#include "kit/core/Geometry.h"
#include "kit/sprites/PixelImage.h"

#include <filesystem>

namespace px {

// The desktop's shared services for files and pictures: the clipboard and the file manager.
class Desktop {
  public:
    virtual ~Desktop() = default;
    // Replaces the clipboard's contents with the picture, meant to paste at `points` (a picture of
    // twice that many pixels pastes at double density).
    virtual void copyImage(const PixelImage& image, Size points) = 0;
    // Shows the file selected in the file manager, or at least opens its folder. Never waits.
    virtual void reveal(const std::filesystem::path& file) = 0;
};

} // namespace px
