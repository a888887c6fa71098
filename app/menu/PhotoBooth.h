#pragma once
#include "kit/core/Error.h"
#include "kit/core/Geometry.h"
#include "kit/props/GiftKind.h"
#include "kit/sprites/PixelImage.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

class Cat;
class Random;

// The desktop photo: the most photogenic pet and its neighbourhood redrawn from the program's own
// model as pixel art (never a capture of the real screen), with a line that says what the pet is
// doing. These are the parts that decide and draw; PhotoDesktop gathers the live scene and the
// program's side mounts, saves and shows the picture.
namespace PhotoBooth {

// The picture is 150 x 62 art pixels, 4 image pixels to an art pixel; the pet in focus stands 75
// art pixels from the left edge and 9 above the bottom.
inline constexpr int artWidth = 150;
inline constexpr int artHeight = 62;
inline constexpr int pixelsPerArt = 4;
inline constexpr int pixelWidth = artWidth * pixelsPerArt;   // 600
inline constexpr int pixelHeight = artHeight * pixelsPerArt; // 248

// What the pictures and the caption read besides the pets themselves.
struct Facts {
    double scale = 3; // points per art pixel
    double hour = 12; // local time of day, 0 <= h < 24
    // The gift a pet carries; none when it carries none or the kind is unknown.
    std::function<std::optional<GiftKind>(const Cat&)> gift;
    // The pet holds the dogs' ball in its mouth.
    std::function<bool(const Cat&)> holdsBall;
    // The sun patch is shown and the point lies in it.
    std::function<bool(Point)> inSun;
    // The name of the application that owns a window; none when it has none.
    std::function<std::optional<std::string>(std::uint32_t window)> appName;
};

// How photogenic a pet is now: a random part in [0, 0.8] plus what it is doing.
double interest(const Cat& pet, Random& random, const Facts& facts);

// The pet in focus among the visible pets (roster order): of those on a window top, the floor or
// in the air, the one with the highest interest, a later one winning only with a strictly higher
// score (both scores drawn afresh for each comparison); else the first visible pet; none without
// visible pets.
Cat* focus(const std::vector<Cat*>& visible, Random& random, const Facts& facts);

// The part of the screen the photo shows around the pet in focus at `at` (its bottom centre).
Rect region(Point at, double scale);

// The one-line German caption for the pet in focus among the pets in the shot (the focus among
// them).
std::string caption(const Cat& focus, const std::vector<Cat*>& shot, Random& random, const Facts& facts);

// A picture and where it goes, in screen points.
struct Layer {
    PixelImagePtr image;
    Rect dest;
};

// Everything the photo draws, in screen points, already in its drawing order within each list.
struct Scene {
    Rect region;
    double scale = 3;
    double hour = 12;
    // The floor's height under the pet in focus.
    double floorY = 0;
    // The sun patch's picture over its window frame, when it shows.
    std::optional<Layer> sun;
    // The windows pets of the shot sit on: the frame and the top the pet stands on; a window
    // under two pets comes twice.
    struct Window {
        Rect frame;
        double top = 0;
    };
    std::vector<Window> windows;
    std::vector<Layer> props;
    // Toys other than the ball; the box whole.
    std::vector<Layer> toys;
    struct Pet {
        Layer layer;
        bool inBox = false;
    };
    std::vector<Pet> pets;
    // The box's front part over the pets in it, the ball and the gifts over everything.
    std::optional<Layer> boxFront;
    std::optional<Layer> ball;
    std::vector<Layer> gifts;
};

// The scene as a 600 x 248 picture; none when the bitmap cannot be made.
PixelImagePtr render(const Scene& scene);

// The background by the hour (night, day, evening) and the floor colour by the hour, as sRGB.
struct Colour {
    double r, g, b;
    bool operator==(const Colour&) const = default;
};
Colour background(double hour);
Colour floorColour(double hour);

// Where pictures of items go on the photo, in points: a prop frame `w` x `h` prop pixels with a
// first frame `w0` wide, a toy frame of `w` x `h` pixels at `px` points each, a gift of `w` x `h`.
Rect propPlace(Point body, double scale, int w0, int w, int h);
Rect toyPlace(Point body, double px, int w, int h);
Rect giftPlace(Point body, double scale, int w, int h);

// The date line of the polaroid: "6. Dezember 2026, 09:05", the same in every locale.
std::string dateText(const std::tm& local);

// The photo's file name for a local time; `copy` above 1 tells apart photos of the same second:
// "Katzenfoto 2026-12-16 um 23.10.05.png", then "… 23.10.05 (2).png".
std::string fileName(const std::tm& local, int copy = 1);

// Writes the PNG bytes into the folder under the name for that time, never over an existing file:
// a name that is taken gets the next copy number. The folder is made when missing. Gives the file
// written.
Result<std::filesystem::path> save(std::string_view png, const std::filesystem::path& folder, const std::tm& local);

} // namespace PhotoBooth

} // namespace px
