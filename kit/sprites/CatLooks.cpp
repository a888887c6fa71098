/*
 * Turns a photo into a cat's colours and coat pattern, or draws a random look from the presets.
 * The photo path runs one way: shrink to a grid, pick a region, convert its cells to L*a*b*,
 * remove a colour cast, cluster, merge, then classify by the share of each colour kind. The order
 * matters, because the clustering seeds from the sorted list the cast correction leaves, and
 * classification expects clusters with the largest share first. No step uses chance except the
 * random look, so the same image and sightings give the same result.
 */
#include "kit/sprites/CatLooks.h"

#include "kit/core/Clamp.h"
#include "kit/core/Random.h"
#include "kit/model/CatPresets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace px::CatLooks {

namespace {

constexpr double pi = 3.14159265358979323846;

// Squared distance, with no root taken, because callers only compare distances. A limit has to be
// squared too, as merge does with mergeDistance.
double squared(const Lab& p, const Lab& q) {
    const double dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
    return dl * dl + da * da + db * db;
}

// Distance from the neutral axis: 0 for a pure grey, larger for stronger colour, whatever the hue.
double chroma(const Lab& lab) {
    return std::sqrt(lab.a * lab.a + lab.b * lab.b);
}

// Undoes the sRGB transfer curve, since the matrix in toLab needs linear light. Very dark bytes,
// up to 10, take the straight segment.
double linear(std::uint8_t byte) {
    const double v = byte / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The L*a*b* curve: a cube root, with a straight line near zero where the root would be infinitely
// steep.
double f(double t) {
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

// Tests the cube rather than t, because the threshold in f applies to the value before the root.
double fInverse(double t) {
    const double cube = t * t * t;
    return cube > 0.008856 ? cube : (t - 16.0 / 116.0) / 7.787;
}

// A negative v takes the linear branch, so pow never sees a negative base. The clamp catches
// colours that L*a*b* can express but sRGB cannot.
std::uint8_t encode(double v) {
    const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return std::uint8_t(clampInto(double(roundedInt(e * 255, 0)), 0, 255));
}

// Area-averages one axis: `count` source samples of `stride` apart become `out` samples. Each
// output sample covers count / out source samples, partial ones weighted by their overlap.
template <class Get, class Put> void resampleAxis(int count, int out, Get get, Put put) {
    // With 400 samples reduced to 160 the step is 2.5: output 0 takes samples 0 and 1 in full and
    // half of sample 2. When enlarging, the step is below 1 and one source sample feeds several
    // outputs.
    const double step = double(count) / out;
    for (int o = 0; o < out; ++o) {
        const double from = o * step, to = (o + 1) * step;
        std::array<double, 4> sum{};
        double weight = 0;
        for (int i = int(std::floor(from)); i < count && i < to; ++i) {
            const double w = std::min<double>(i + 1, to) - std::max<double>(i, from);
            if (w <= 0)
                continue;
            const auto v = get(i);
            for (int k = 0; k < 4; ++k)
                sum[k] += w * v[k];
            weight += w;
        }
        // Divides by the weight really collected instead of the step, so rounding at the last edge
        // does not darken the final sample.
        if (weight > 0)
            for (double& s : sum)
                s /= weight;
        put(o, sum);
    }
}

// Largest cluster whose kind is in the list, the earlier one on a tie, or null if there is none.
// The pointer leads into the caller's vector and lives only as long as that does.
const Cluster* mainOf(const std::vector<Cluster>& clusters, std::initializer_list<Kind> kinds) {
    const Cluster* best = nullptr;
    for (const Cluster& c : clusters)
        if (std::find(kinds.begin(), kinds.end(), kindOf(c.lab)) != kinds.end())
            if (!best || c.share > best->share)
                best = &c;
    return best;
}

// Adds up clusters, because several can share a kind even after merging: a light and a dark brown
// lie too far apart to merge.
double shareOf(const std::vector<Cluster>& clusters, Kind kind) {
    double sum = 0;
    for (const Cluster& c : clusters)
        if (kindOf(c.lab) == kind)
            sum += c.share;
    return sum;
}

Lab darkened(const Lab& lab) {
    return {std::max(0.0, lab.l - 22), lab.a, lab.b};
}

// Scales a and b alike, which strengthens the colour by 30 % while keeping hue and lightness.
// Results outside sRGB are clamped in encode.
std::string boosted(const Lab& lab) {
    return toHex(lab.l, lab.a * 1.3, lab.b * 1.3);
}

} // namespace

std::string_view toString(Kind k) {
    switch (k) {
    case Kind::white:
        return "white";
    case Kind::black:
        return "black";
    case Kind::ginger:
        return "ginger";
    case Kind::cream:
        return "cream";
    case Kind::gray:
        return "gray";
    case Kind::brown:
        return "brown";
    }
    // Reached only by a value outside the enum; name falls back to the same colour.
    return "gray";
}

std::string_view name(Kind k) {
    switch (k) {
    case Kind::white:
        return "Weiß";
    case Kind::black:
        return "Schwarz";
    case Kind::ginger:
        return "Rot";
    case Kind::cream:
        return "Creme";
    case Kind::gray:
        return "Grau";
    case Kind::brown:
        return "Braun";
    }
    return "Grau";
}

std::pair<Region, bool> locate(std::span<const Sighting> sightings) {
    const bool anyCat =
        std::any_of(sightings.begin(), sightings.end(), [](const Sighting& s) { return s.cat; });
    const Sighting* best = nullptr;
    for (const Sighting& s : sightings) {
        // Once any cat is present other animals are out, so a small cat wins over a large dog.
        if (anyCat && !s.cat)
            continue;
        // The strict comparison keeps the earlier sighting on equal areas.
        if (!best || s.box.width * s.box.height > best->box.width * best->box.height)
            best = &s;
    }
    if (!best)
        return {centreRegion, false};
    return {best->box, anyCat};
}

int gridRows(int width, int height) {
    if (width <= 0 || height <= 0)
        return 1;
    // The product is taken in 64 bits so a tall image cannot overflow it. 1024 × 768 gives 120
    // rows; 2000 × 10 would give 0 and is raised to 1.
    return int(std::max<std::int64_t>(1, std::int64_t(height) * gridWidth / width));
}

// Averages in two passes, first along each row to 160 columns, then down each column of that
// result. Values stay doubles in between and are rounded to bytes once, at the end.
PixelCanvas toGrid(const PixelCanvas& image) {
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0)
        return {};
    const int rows = gridRows(w, h);
    // Premultiplied, as the bitmap the photo is drawn into holds it.
    std::vector<std::array<double, 4>> source(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const RGBA p = image.at(x, y);
            // Weighting by alpha keeps the hidden colour of a transparent pixel out of the
            // average.
            const double alpha = p.a / 255.0;
            source[std::size_t(y) * w + x] = {p.r * alpha, p.g * alpha, p.b * alpha, double(p.a)};
        }
    std::vector<std::array<double, 4>> across(std::size_t(gridWidth) * h);
    for (int y = 0; y < h; ++y)
        resampleAxis(
            w, gridWidth, [&](int i) { return source[std::size_t(y) * w + i]; },
            [&](int o, const std::array<double, 4>& v) { across[std::size_t(y) * gridWidth + o] = v; });
    PixelCanvas grid(gridWidth, rows);
    for (int x = 0; x < gridWidth; ++x)
        resampleAxis(
            h, rows, [&](int i) { return across[std::size_t(i) * gridWidth + x]; },
            [&](int o, const std::array<double, 4>& v) {
                auto byte = [](double c) { return std::uint8_t(clampInto(double(roundedInt(c)), 0, 255)); };
                grid.set(x, o, RGBA(byte(v[0]), byte(v[1]), byte(v[2]), byte(v[3])));
            });
    return grid;
}

Lab toLab(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8) {
    const double r = linear(r8), g = linear(g8), b = linear(b8);
    // Dividing by the D65 white point makes x, y and z nearly equal for any grey, so a and b come
    // out close to 0 and white gets a lightness of 100.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const double fx = f(x), fy = f(y), fz = f(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Runs the steps of toLab backwards: lightness gives fy, a and b give the offsets of fx and fz,
// then the inverse matrix leads back to linear RGB.
std::string toHex(double l, double a, double b) {
    const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
    const double x = fInverse(fx) * 0.95047, y = fInverse(fy), z = fInverse(fz) * 1.08883;
    const double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    const double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    const double bl = 0.0557 * x - 0.2040 * y + 1.0570 * z;
    return RGBA(encode(r), encode(g), encode(bl), 255).hex();
}

std::vector<Lab> sample(const PixelCanvas& grid, const Region& region) {
    std::vector<Lab> out;
    const int rows = grid.height(), cols = grid.width();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Tests the cell's centre and flips y, because rows count from the top while a region
            // starts at the lower left. On a 160 × 120 grid the centre region keeps columns 32 to
            // 127 and rows 18 to 101, 8064 samples.
            const double x = (c + 0.5) / cols, y = 1 - (r + 0.5) / rows;
            if (!region.contains(x, y))
                continue;
            // Premultiplied bytes, as the bitmap holds them.
            const RGBA p = grid.at(c, r);
            out.push_back(toLab(p.r, p.g, p.b));
        }
    return out;
}

void correctCast(std::vector<Lab>& samples) {
    // The sort stays in effect for the caller even when no cast is removed. Being stable, it
    // leaves equally light samples in grid order, which keeps later steps repeatable.
    std::stable_sort(samples.begin(), samples.end(), [](const Lab& p, const Lab& q) { return p.l > q.l; });
    if (samples.empty())
        return;
    // Takes the lightest twelfth, but 20 samples below a total of 240, where a twelfth would be
    // fewer. 8064 samples give 672. The next line guards lists shorter than 20.
    std::size_t n = samples.size() < 240 ? 20 : samples.size() / 12;
    n = std::min(n, samples.size());
    Lab mean;
    for (std::size_t i = 0; i < n; ++i) {
        mean.l += samples[i].l;
        mean.a += samples[i].a;
        mean.b += samples[i].b;
    }
    mean.l /= double(n);
    mean.a /= double(n);
    mean.b /= double(n);
    // Only a bright, weakly coloured average is taken for a tinted white. A darker or more vivid
    // one may be the coat's own colour, and subtracting it would turn a ginger cat grey.
    if (!(mean.l > 70 && chroma(mean) < 24))
        return;
    for (Lab& s : samples) {
        // Dark samples lose less of the cast: with a mean lightness of 80, a sample at 40 has half
        // of the mean a and b subtracted.
        const double w = clampInto(s.l / mean.l, 0, 1);
        s.a -= w * mean.a;
        s.b -= w * mean.b;
    }
}

std::vector<Cluster> cluster(const std::vector<Lab>& samples) {
    if (samples.empty())
        return {};
    // The first centre is the middle of the list, the median lightness once correctCast has sorted
    // it. Another input order can give other clusters.
    std::vector<Lab> centres{samples[samples.size() / 2]};
    while (centres.size() < std::size_t(clusterCount)) {
        std::size_t best = 0;
        double bestDistance = -1;
        // The next centre is the sample farthest from its nearest existing centre, the first one
        // on a tie. This spreads the seeds out, so a small patch of a distinct colour can get a
        // centre of its own.
        for (std::size_t i = 0; i < samples.size(); ++i) {
            double nearest = squared(samples[i], centres[0]);
            for (std::size_t k = 1; k < centres.size(); ++k)
                nearest = std::min(nearest, squared(samples[i], centres[k]));
            if (nearest > bestDistance) {
                bestDistance = nearest;
                best = i;
            }
        }
        centres.push_back(samples[best]);
    }
    // Lives outside the loop because the counts of the last round become the shares.
    std::vector<std::size_t> counts(centres.size());
    for (int round = 0; round < iterations; ++round) {
        std::vector<Lab> sums(centres.size());
        std::fill(counts.begin(), counts.end(), 0);
        for (const Lab& s : samples) {
            std::size_t nearest = 0;
            double d = squared(s, centres[0]);
            for (std::size_t k = 1; k < centres.size(); ++k)
                if (double dk = squared(s, centres[k]); dk < d) {
                    d = dk;
                    nearest = k;
                }
            ++counts[nearest];
            sums[nearest].l += s.l;
            sums[nearest].a += s.a;
            sums[nearest].b += s.b;
        }
        // A centre that attracted no samples stays where it is, which also avoids a division by
        // zero.
        for (std::size_t k = 0; k < centres.size(); ++k)
            if (counts[k] > 0)
                centres[k] = {sums[k].l / double(counts[k]), sums[k].a / double(counts[k]),
                              sums[k].b / double(counts[k])};
    }
    std::vector<Cluster> out;
    // Drops empty centres, which occur when the photo has fewer than six distinct colours. The
    // remaining shares add up to 1.
    for (std::size_t k = 0; k < centres.size(); ++k)
        if (counts[k] > 0)
            out.push_back({centres[k], double(counts[k]) / double(samples.size())});
    std::stable_sort(out.begin(), out.end(),
                     [](const Cluster& p, const Cluster& q) { return p.share > q.share; });
    return out;
}

std::vector<Cluster> merge(const std::vector<Cluster>& clusters) {
    std::vector<Cluster> out;
    for (const Cluster& c : clusters) {
        // Compares with the running average of each kept cluster and takes the first match, so the
        // result depends on the input order, largest first.
        auto near = std::find_if(out.begin(), out.end(), [&](const Cluster& o) {
            return squared(o.lab, c.lab) < mergeDistance * mergeDistance;
        });
        if (near == out.end()) {
            out.push_back(c);
            continue;
        }
        const double total = near->share + c.share;
        auto mix = [&](double p, double q) {
            return total > 0 ? (p * near->share + q * c.share) / total : p;
        };
        // Averages weighted by share: lightness 60 at 0.3 and 52 at 0.1 become 58 at 0.4. The
        // share is updated afterwards, because mix still reads the old one.
        near->lab = {mix(near->lab.l, c.lab.l), mix(near->lab.a, c.lab.a), mix(near->lab.b, c.lab.b)};
        near->share = total;
    }
    // Sorted again, since a merged cluster can overtake one that stood before it.
    std::stable_sort(out.begin(), out.end(),
                     [](const Cluster& p, const Cluster& q) { return p.share > q.share; });
    return out;
}

double hue(const Lab& lab) {
    // atan2 gives -180 to 180, so -90 becomes 270. A pure grey has no direction and gets 0, hence
    // kindOf pairs the hue with a chroma limit.
    double h = std::atan2(lab.b, lab.a) * 180 / pi;
    return h < 0 ? h + 360 : h;
}

// The tests run in order and the first match wins. Lightness 50 with a 20 and b 25 has chroma 32
// and hue 51, which is ginger; at lightness 72 the same tint is cream.
Kind kindOf(const Lab& lab) {
    const double c = chroma(lab), h = hue(lab);
    if (lab.l > 74 && c < 16)
        return Kind::white;
    if (lab.l < 26)
        return Kind::black;
    if (c > 20 && h > 35 && h < 85)
        return lab.l > 70 ? Kind::cream : Kind::ginger;
    if (c < 11)
        return lab.l > 62 ? Kind::white : Kind::gray;
    return lab.l > 66 ? Kind::cream : Kind::brown;
}

// Expects merged clusters sorted by share. The white share picks the branch first, then the mix of
// warm and dark colours, and what is left becomes tabby or solid.
PhotoResult classify(const std::vector<Cluster>& clusters, bool foundCat) {
    const double sW = shareOf(clusters, Kind::white), sK = shareOf(clusters, Kind::black),
                 sG = shareOf(clusters, Kind::ginger), sC = shareOf(clusters, Kind::cream),
                 sB = shareOf(clusters, Kind::brown);
    // Cream counts half as warm and brown 0.6 as dark: ginger 0.1 with cream 0.2 gives a warm
    // share of 0.2.
    const double warm = sG + sC / 2, dark = sK + 0.6 * sB;

    std::vector<const Cluster*> coloured;
    for (const Cluster& c : clusters)
        if (kindOf(c.lab) != Kind::white)
            coloured.push_back(&c);
    const Lab first = coloured.empty() ? Lab{40, 0, 0} : coloured[0]->lab;
    const Lab second = coloured.size() >= 2 ? coloured[1]->lab : darkened(first);
    const bool significant = coloured.size() >= 2 && coloured[1]->share > 0.12;
    const Cluster* white = mainOf(clusters, {Kind::white});
    const double lw = white ? white->lab.l : 92;
    const Lab tint = white ? Lab{0, 0.15 * white->lab.a, 0.15 * white->lab.b + 2} : Lab{0, 0, 2.6};

    auto orFirst = [&](const Cluster* c) { return c ? c->lab : first; };
    CoatPattern pattern;
    Lab base, accent;
    if (sW >= 0.62) {
        pattern = CoatPattern::van;
        base = orFirst(mainOf(clusters, {Kind::ginger, Kind::cream, Kind::brown}));
        const Cluster* a = mainOf(clusters, {Kind::black, Kind::brown, Kind::gray});
        // Brown is in both lists, so the same cluster can be found twice; the comparison then
        // takes the second colour to keep the spots apart from the base.
        accent = a && !(a->lab == base) ? a->lab : second;
    } else if (sW >= 0.22) {
        if (warm >= 0.08 && sB + sK >= 0.08) {
            pattern = CoatPattern::calico;
            base = orFirst(mainOf(clusters, {Kind::ginger, Kind::cream}));
            accent = orFirst(mainOf(clusters, {Kind::black, Kind::brown}));
        } else if (sK >= 0.2 && sK >= warm) {
            pattern = CoatPattern::tuxedo;
            base = orFirst(mainOf(clusters, {Kind::black}));
            accent = second;
        } else {
            pattern = CoatPattern::bicolor;
            base = first;
            accent = second;
        }
    } else if (warm >= 0.15 && dark >= 0.15 && sK >= 0.08) {
        pattern = CoatPattern::tortie;
        base = orFirst(mainOf(clusters, {Kind::ginger, Kind::cream}));
        accent = orFirst(mainOf(clusters, {Kind::black, Kind::brown}));
    } else if (sC + sW >= 0.4 && dark >= 0.08 && sG < 0.1) {
        pattern = CoatPattern::colorpoint;
        // The base holds the dark points here, not the body, matching how Coat::color paints a
        // colorpoint.
        base = orFirst(mainOf(clusters, {Kind::brown, Kind::black, Kind::gray}));
        accent = second;
    } else if (coloured.size() < 2) {
        pattern = CoatPattern::solid;
        base = first;
        accent = darkened(first);
    } else {
        // Hue is an angle: 355 and 5 degrees are neighbours, so a red-brown tabby whose stripes lie
        // on either side of 0 still counts as one family.
        const double dh = std::fabs(hue(first) - hue(second));
        // Two near-greys count as one family whatever their hues, because the angle means little
        // at such low chroma.
        const bool oneFamily = std::min(dh, 360 - dh) < 30 || (chroma(first) < 12 && chroma(second) < 12);
        if (oneFamily && std::fabs(first.l - second.l) > 12 && significant) {
            pattern = CoatPattern::tabby;
            // The lighter of the two is the ground and the darker the stripes, whichever covers
            // more.
            base = first.l >= second.l ? first : second;
            accent = first.l >= second.l ? second : first;
        } else {
            pattern = CoatPattern::solid;
            base = first;
            accent = second;
        }
    }

    PhotoResult result;
    result.foundCat = foundCat;
    CatAppearance& look = result.look;
    look.pattern = pattern;
    look.base = boosted(base);
    look.accent = boosted(accent);
    // With under 5 % white the second colour is a paler base at about half its chroma: lightness
    // 50 becomes 85, capped at 96. Otherwise it is a near-white of at least 93 with a trace of the
    // measured tint.
    look.secondary = sW < 0.05 ? toHex(std::min(base.l + 35, 96.0), 0.52 * base.a, 0.52 * base.b)
                               : toHex(std::max(93.0, lw), tint.a, tint.b);
    if (pattern == CoatPattern::colorpoint)
        look.eyes = "#5EA6E0";
    else if (base.l < 30)
        look.eyes = "#E3B843";
    else
        look.eyes = warm > 0.25 ? "#C9A227" : "#B9B04A";
    look.nose = base.l < 30 || pattern == CoatPattern::tortie ? "#4A3A3E" : "#E8A0AC";

    // The summary names up to three colours that cover at least 5 % each.
    std::vector<std::pair<Kind, double>> kinds;
    // This order also settles ties, as the sort below is stable.
    for (Kind k : {Kind::white, Kind::black, Kind::ginger, Kind::cream, Kind::gray, Kind::brown})
        if (double s = shareOf(clusters, k); s > 0)
            kinds.emplace_back(k, s);
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const auto& p, const auto& q) { return p.second > q.second; });
    std::string parts;
    for (std::size_t i = 0; i < kinds.size() && i < 3; ++i) {
        if (kinds[i].second < 0.05)
            continue;
        if (!parts.empty())
            parts += ", ";
        parts += std::string(name(kinds[i].first)) + " " + std::to_string(roundedInt(kinds[i].second * 100)) +
                 " %";
    }
    result.summary = std::string(coat::displayName(pattern)) + " · " + parts;
    return result;
}

std::optional<PhotoResult> analyze(const PixelCanvas& image, std::span<const Sighting> sightings) {
    const PixelCanvas grid = toGrid(image);
    if (grid.width() == 0)
        return std::nullopt;
    const auto [region, foundCat] = locate(sightings);
    std::vector<Lab> samples = sample(grid, region);
    // Too small a region, such as a tiny box, gives up here before any clustering.
    if (samples.size() < minSamples)
        return std::nullopt;
    correctCast(samples);
    return classify(merge(cluster(samples)), foundCat);
}

// Draws in a fixed order: preset, base shade, accent shade, eyes. Reordering the draws would
// change the look a given generator state produces. The preset list has to hold at least one
// entry.
CatAppearance random(Random& random) {
    const auto& presets = CatPresets::all();
    CatAppearance look = presets[std::size_t(random.integer(0, std::int64_t(presets.size()) - 1))].look;
    auto vary = [&](std::string& hex, double amount) {
        const double t = random.rnd(-amount, amount);
        const RGBA c = RGBA::fromHex(hex);
        // The sign picks the direction: -0.05 darkens by 0.05, 0.05 lightens by as much.
        hex = (t < 0 ? c.darker(-t) : c.lighter(t)).hex();
    };
    vary(look.base, 0.12);
    vary(look.accent, 0.1);
    static constexpr std::array<const char*, 6> eyes{"#C9A227", "#B9B04A", "#7FB2D9",
                                                     "#E3B843", "#8FBF5A", "#D8A83A"};
    look.eyes = eyes[std::size_t(random.integer(0, 5))];
    return look;
}

} // namespace px::CatLooks
