#pragma once
#include "kit/props/GiftKind.h"
#include "kit/sprites/PixelCanvas.h"
#include "kit/sprites/PixelImage.h"

#include <optional>
#include <string_view>
#include <vector>

namespace px {

// The tiny pictures of the gifts: each kind is rows of letters and a palette that turns letters
// into colours (the leaf turns orange in autumn). Painted with an outline, or as a flat
// translucent silhouette for kinds not collected yet. Main thread only.
namespace GiftArt {

// The picture's rows, top first; "." and letters the palette does not know are transparent.
const std::vector<std::string_view>& rows(GiftKind kind);
// The colour of a letter of that kind in month 1...12; none for a transparent one.
std::optional<RGBA> color(char letter, GiftKind kind, int month);

// The picture with a one-pixel transparent border, outlined, or the silhouette (no outline).
PixelCanvas paint(GiftKind kind, bool silhouette, int month);
// The picture as a bitmap in the colours of the current month; each kind and flag is painted once
// and kept until the program ends.
PixelImagePtr image(GiftKind kind, bool silhouette);
// How many pictures image() has painted so far.
int painted();

} // namespace GiftArt

} // namespace px
