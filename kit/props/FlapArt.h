#pragma once
#include "kit/sprites/PixelCanvas.h"
#include "kit/sprites/PixelImage.h"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

// The pictures of the cat flap: PNG strips under "props/katzenklappe" in the sprite folders when
// there are any, else the built-in 24 x 25 drawing, and the timing of a swing made from them.
class FlapArt {
  public:
    static constexpr int width = 24;
    static constexpr int height = 25;
    // A frame of a strip without a listed duration shows this long.
    static constexpr double defaultFrameSeconds = 0.08;
    // The pause between opening and closing, with the door up.
    static constexpr double openPause = 0.4;
    static constexpr std::array<std::string_view, 4> stateNames{"closed", "opening", "open", "closing"};
    static constexpr std::string_view folder = "props/katzenklappe";
    // The flap's strips together may hold this many pixels; a strip past it is not read.
    static constexpr std::uint64_t maxFolderPixels = 4'000'000;

    // The frames of one state, left to right, and how long each shows (the list may be shorter).
    struct Strip {
        std::vector<PixelImagePtr> frames;
        std::vector<double> durations;
        // The frame showing `t` seconds into the strip; the last one past its end; none without frames.
        PixelImagePtr frame(double t) const;
        // Every frame counted, those without a listed duration at the default.
        double length() const;
    };

    explicit FlapArt(std::map<std::string, Strip> strips = {});

    // The strips of the sprite roots in order: a later root's strip replaces an earlier one of the
    // same state. Missing, unreadable or oversized files are skipped.
    static FlapArt load(const std::vector<std::filesystem::path>& roots);
    // The art of the program: the resource root, then the user's sprite root; read once per run.
    static const FlapArt& shared();

    // The built-in drawing: 0 closed, 1 half open, any other value open.
    static PixelCanvas builtIn(int state);

    const std::map<std::string, Strip>& strips() const { return strips_; }
    double openingTime() const { return opening_; }
    double closingTime() const { return closing_; }
    double swingTime() const { return opening_ + openPause + closing_; }

    // The picture of a state (0 closed, 1 half open, else open), made once and then reused.
    PixelImagePtr image(int state) const;
    // The picture with `swing` seconds of a swing left.
    PixelImagePtr frame(double swing) const;

  private:
    const Strip* strip(std::string_view state) const;

    std::map<std::string, Strip> strips_;
    double opening_;
    double closing_;
    mutable std::map<int, PixelImagePtr> cache_;
};

} // namespace px
