#pragma once
#include "app/onboarding/BubbleArt.h"
#include "kit/core/Geometry.h"

#include <array>
#include <functional>
#include <string>

namespace px {

// What a speech bubble shows and where its parts lie: a rounded cream body with a dark outline, a
// tail that points down at its anchor (or up, when the bubble hangs below it), the bold title and
// the text below it. Coordinates of the picture: origin at the top left, y downwards.
struct BubbleView {
    static constexpr double pad = 10;
    static constexpr double tip = 8; // the tail's height
    static constexpr double maxText = 250;
    static constexpr double radius = 9;

    std::string title;
    std::string text;
    bool pointsUp = false;
    // How far the tail sits right of the middle (left when negative).
    double tipOffset = 0;
    std::function<void()> onClick;

    // The size that holds the measured title and text with the padding and the tail.
    static Size fittingSize(const BubbleArt::Measure& m);

    // The parts for a picture of width w and height h; heights of title and text as measured.
    struct Parts {
        Rect body;
        std::array<Point, 3> tail; // base, point, base
        Rect cover;                // hides the outline where tail and body meet
        Rect title;
        Rect text;
        double tipX = 0;
    };
    Parts parts(Size size, const BubbleArt::Measure& m) const;
};

} // namespace px
