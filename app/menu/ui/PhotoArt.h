#pragma once
#include "kit/sprites/PixelImage.h"

#include <QImage>

#include <ctime>
#include <string>

namespace px::PhotoArt {

// The picture mounted as a polaroid: an off-white card 28 pixels wider on each side and above, with
// a 104-pixel strip below for the caption (centred, cut short with an ellipsis when too wide), the
// date at the bottom left and the product name at the bottom right. Null when it cannot be made.
QImage polaroid(const QImage& picture, const std::string& caption, const std::tm& local);

// The toast's face for a polaroid: the picture 300 points wide, tilted a little, with a soft
// shadow, 15 points of room around it (one pixel a point).
QImage toastFace(const QImage& polaroid);

// Views of our pictures as Qt images and back (copies).
QImage toQImage(const PixelImage& image);
PixelImagePtr fromQImage(const QImage& image);

} // namespace px::PhotoArt
