#pragma once
#include "kit/model/CatProfile.h"
#include "kit/sprites/PixelCanvas.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace px {

class Random;

// A cat's looks read from a photo of it, and the dice that give a cat a random look. The analysis
// samples the coat on a grid 160 cells wide, works in CIE L*a*b* (D65), takes out a colour cast,
// groups the samples into at most six colours and names the pattern and the colours from them.
// Everything here keeps no state and may run on any thread.
namespace CatLooks {

inline constexpr int thumbnailSide = 1024;
inline constexpr int gridWidth = 160;
inline constexpr std::size_t minSamples = 201;
inline constexpr int clusterCount = 6;
inline constexpr int iterations = 14;
inline constexpr double mergeDistance = 10;

struct PhotoResult {
    CatAppearance look;
    // German, e.g. "Getigert (Tabby) · Rot 62 %, Creme 30 %".
    std::string summary;
    // True when a recogniser found a cat; false when the colours come from the middle of the photo
    // (or from another animal's box).
    bool foundCat = false;
    bool operator==(const PhotoResult&) const = default;
};

struct Lab {
    double l = 0, a = 0, b = 0;
    bool operator==(const Lab&) const = default;
};

struct Cluster {
    Lab lab;
    // Fraction 0...1 of all samples.
    double share = 0;
};

enum class Kind { white, black, ginger, cream, gray, brown };
std::string_view toString(Kind k);
// The German colour name of the summary ("Weiß", "Schwarz", ...).
std::string_view name(Kind k);

// A rectangle in normalised image coordinates (0...1, origin at the lower left).
struct Region {
    double x = 0, y = 0, width = 0, height = 0;
    // Half-open on the far edges, like the recogniser's boxes.
    bool contains(double px, double py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};
// Where the coat is measured when no animal was recognised.
inline constexpr Region centreRegion{0.2, 0.15, 0.6, 0.7};

// One animal a recogniser reported: its box and whether one of its labels is "Cat".
struct Sighting {
    Region box;
    bool cat = false;
};

// The region to measure and whether a cat was found, from what a recogniser saw: the largest cat,
// else the largest other animal (the earlier one on equal areas), else the centre region.
std::pair<Region, bool> locate(std::span<const Sighting> sightings);

// The rows of the analysis grid for an image of that size: height × 160 ÷ width, at least 1.
int gridRows(int width, int height);
// The image reduced to the grid by area averaging of premultiplied pixels (what a drawing into a
// premultiplied bitmap gives: transparent parts read as black). Empty for an empty image.
PixelCanvas toGrid(const PixelCanvas& image);

// sRGB bytes to L*a*b* and back ("#RRGGBB", rounded half away from zero, clamped).
Lab toLab(std::uint8_t r, std::uint8_t g, std::uint8_t b);
std::string toHex(double l, double a, double b);

// The cells of the grid whose centres lie in the region, row by row from the top.
std::vector<Lab> sample(const PixelCanvas& grid, const Region& region);
// Sorts light to dark and takes out a cast seen in the lightest samples (a tinted white).
void correctCast(std::vector<Lab>& samples);
// k-means with deterministic seeding, then clusters closer than 10 merged; largest share first.
std::vector<Cluster> cluster(const std::vector<Lab>& samples);
std::vector<Cluster> merge(const std::vector<Cluster>& clusters);

Kind kindOf(const Lab& lab);
// Hue angle of (a, b) in degrees, 0...360.
double hue(const Lab& lab);
// The pattern, the five colours and the summary from the merged clusters.
PhotoResult classify(const std::vector<Cluster>& clusters, bool foundCat);

// The whole analysis of a thumbnail; `sightings` is what an animal recogniser reported (nothing on
// this platform, so the centre region is measured). Absent with 200 samples or fewer.
std::optional<PhotoResult> analyze(const PixelCanvas& image, std::span<const Sighting> sightings = {});

// A preset's look with the base and accent shaded a little and one of six eye colours.
CatAppearance random(Random& random);

} // namespace CatLooks

} // namespace px
