/*
 * Paints the toy pictures from rows, rectangles and single pixels and wraps them into shared frame
 * strips. Canvas functions build a new picture on each call, while box(), yarn() and cup() build
 * their strip once and then hand out the same one. Later strokes cover earlier ones, so the order
 * of the drawing calls is part of each picture.
 */
#include "kit/props/ToyArt.h"

namespace px::ToyArt {

namespace {

RGBA hex(const char* text) {
    return RGBA::fromHex(text);
}

// Both ends are included: 6 to 27 paints 22 pixels. The same holds for the rows and columns of
// rect.
void row(PixelCanvas& c, int y, int x0, int x1, RGBA colour) {
    for (int x = x0; x <= x1; ++x)
        c.set(x, y, colour);
}

void rect(PixelCanvas& c, int y0, int y1, int x0, int x1, RGBA colour) {
    for (int y = y0; y <= y1; ++y)
        row(c, y, x0, x1, colour);
}

// A canvas that can't become a frame is dropped and the later ones move up, so the strip may be
// shorter than the list passed in.
std::vector<SpriteFramePtr> frames(std::vector<PixelCanvas> canvases, double seconds) {
    std::vector<SpriteFramePtr> out;
    for (auto& c : canvases)
        if (auto f = SpriteFrame::make(std::move(c), seconds))
            out.push_back(std::move(f));
    return out;
}

} // namespace

RGBA outline() {
    return hex("#3B2F2A");
}

PixelCanvas boxCanvas() {
    PixelCanvas c(34, 22);
    const RGBA flap = hex("#D7A466"), rim = hex("#E0AE72"), inside = hex("#8A5D31"), edge = hex("#A8733D"),
               face = hex("#C98F52");
    row(c, 2, 6, 27, flap);
    row(c, 3, 5, 28, flap);
    row(c, 4, 4, 29, flap);
    row(c, 1, 5, 28, rim);
    rect(c, 4, 9, 2, 31, inside);
    for (auto [x, y] :
         {std::pair{2, 3}, {2, 4},  {2, 5},  {1, 6},  {2, 6},  {1, 7},  {2, 7},  {1, 8},  {2, 8},  {0, 9},
          {31, 3},         {31, 4}, {31, 5}, {31, 6}, {32, 6}, {31, 7}, {32, 7}, {31, 8}, {32, 8}, {33, 9}})
        c.set(x, y, edge);
    // Has to follow the inside, which also fills row 9; the tape then covers columns 15 to 18 of
    // this rim.
    row(c, 9, 1, 32, rim);
    rect(c, 10, 18, 1, 2, edge);
    rect(c, 10, 18, 3, 32, face);
    rect(c, 19, 20, 1, 32, edge);
    // the tape across the front
    row(c, 9, 15, 18, hex("#F6EED2"));
    rect(c, 10, 20, 15, 18, hex("#E9DDB4"));
    // a small glass: handle with care
    const RGBA mark = hex("#7A4E26");
    row(c, 13, 6, 8, mark);
    for (auto [x, y] : {std::pair{6, 14}, {8, 14}, {7, 15}, {7, 16}})
        c.set(x, y, mark);
    row(c, 17, 6, 8, mark);
    // Comes last so that it surrounds the finished shape; the fill leaves rows 0 and 21 free for
    // it.
    c.addOutline(outline());
    return c;
}

// Cut from the finished box, so the outline matches and no new line appears along the cut. The
// full canvas size is kept, which lets both pictures be placed at the same position.
PixelCanvas boxFrontCanvas() {
    const PixelCanvas whole = boxCanvas();
    PixelCanvas front(whole.width(), whole.height());
    for (int y = 9; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            front.set(x, y, whole.at(x, y));
    return front;
}

PixelCanvas yarnCanvas(int k) {
    PixelCanvas c(15, 12);
    const RGBA main = hex("#E2577A"), dark = hex("#B23A5C"), light = hex("#F49AB0");
    for (int y = 0; y <= 10; ++y)
        for (int i = 0; i <= 10; ++i) {
            const int dx = i - 5, dy = y - 5;
            // 30.25 is 5.5 squared, which rounds the 11 x 11 square into a ball: (0, 3) gives 29
            // and stays, (0, 2) gives 34 and is left out.
            if (dx * dx + dy * dy > 30.25)
                continue;
            // Equal i + y share a colour, which makes diagonal stripes, and k shifts them. At i =
            // 3, y = 1 the sum is 4: k = 0 gives 0, dark, and k = 1 gives 2, light here in the
            // upper left.
            const int t = (i + y + 2 * k) % 4;
            RGBA colour = t == 0 ? dark : main;
            // the light catches the upper left
            if (dy < -1 && dx < -1 && t == 2)
                colour = light;
            c.set(i + 2, y, colour);
        }
    // The loose end of the thread, set before the outline so that it is edged too.
    for (auto [x, y] : {std::pair{13, 9}, {14, 10}, {13, 11}})
        c.set(x, y, dark);
    c.addOutline(outline());
    return c;
}

namespace {

// The upright cup before its outline.
PixelCanvas cupFill() {
    PixelCanvas c(12, 11);
    const RGBA white = hex("#F5F1EA"), shade = hex("#D6D0C6");
    rect(c, 1, 9, 1, 5, white);
    rect(c, 1, 9, 6, 7, shade);
    row(c, 1, 1, 7, hex("#5A3825"));
    // Drawn after white and shade so that the band runs across both.
    rect(c, 5, 6, 1, 7, hex("#5E8FD0"));
    for (auto [x, y] : {std::pair{8, 3}, {9, 3}, {9, 4}, {9, 5}, {9, 6}, {8, 7}})
        c.set(x, y, white);
    row(c, 10, 2, 6, shade);
    return c;
}

} // namespace

PixelCanvas cupCanvas() {
    PixelCanvas c = cupFill();
    c.addOutline(outline());
    return c;
}

PixelCanvas cupTippedCanvas() {
    PixelCanvas c(19, 12);
    // The upright 12 x 11 cup becomes 11 x 12 and its opening faces left, where four columns are
    // kept free for the puddle.
    c.blit(cupCanvas().rotatedCCW(), 4, 0);
    const RGBA puddle = hex("#6B4329");
    auto spill = [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x)
            if (c.at(x, y).a == 0)
                c.set(x, y, puddle);
    };
    spill(11, 0, 4);
    spill(10, 1, 3);
    return c;
}

const std::vector<SpriteFramePtr>& box() {
    // Initialised once even when several threads ask first, and the reference stays valid while
    // the program runs.
    static const std::vector<SpriteFramePtr> f = frames({boxCanvas(), boxFrontCanvas()}, 1.0);
    return f;
}

const std::vector<SpriteFramePtr>& yarn() {
    static const std::vector<SpriteFramePtr> f =
        frames({yarnCanvas(0), yarnCanvas(1), yarnCanvas(2), yarnCanvas(3)}, 0.1);
    return f;
}

const std::vector<SpriteFramePtr>& cup() {
    static const std::vector<SpriteFramePtr> f = frames({cupCanvas(), cupTippedCanvas()}, 1.0);
    return f;
}

} // namespace px::ToyArt
