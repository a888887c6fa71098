#include "app/senses/VoiceSynth.h"
#include "app/senses/SeededRandom.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace px::synth {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
constexpr int harmonics = 36;
// Below this the quietest samples of a silent result would divide by zero.
constexpr double peakFloor = 0.000000001;

// a → b eased over [u0, u1].
double eased(double a, double b, double u, double u0, double u1) {
    return a + (b - a) * smoothstep((u - u0) * (1 / (u1 - u0)));
}
double linear(double a, double b, double u, double u0, double u1) {
    return a + (b - a) * (u - u0) * (1 / (u1 - u0));
}

// The 27 Hz flutter of a rolled r: full depth until `fadeFrom`, gone after `fadeFrom + fadeWidth`,
// and only while u is below `until`.
struct Roll {
    double until;
    double fadeFrom;
    double fadeWidth;
};

struct Shape {
    double duration;   // seconds
    double f0;         // base fundamental in Hz
    int contour;       // which pitch contour (the voice's own)
    double peakFactor; // of the contour's rise, for the meow
    std::span<const VowelKey> track;
    double breath;
    std::optional<Roll> roll;
};

constexpr VowelKey meowTrack[] = {{0, Vowel::i}, {0.32, Vowel::a}, {1.0, Vowel::u}};
constexpr VowelKey mewTrack[] = {{0, Vowel::i}, {0.5, Vowel::a}, {1.0, Vowel::a}};
constexpr VowelKey mrraowTrack[] = {{0, Vowel::u}, {0.18, Vowel::u}, {0.4, Vowel::a}, {1.0, Vowel::u}};
constexpr VowelKey miaTrack[] = {{0, Vowel::i}, {0.45, Vowel::a}, {1.0, Vowel::a}};
constexpr VowelKey trillTrack[] = {{0, Vowel::u}, {0.7, Vowel::u}, {1.0, Vowel::a}};
constexpr VowelKey barkTrack[] = {{0, Vowel::u}, {0.25, Vowel::a}, {1.0, Vowel::u}};
constexpr VowelKey whineTrack[] = {{0, Vowel::i}, {0.6, Vowel::i}, {1.0, Vowel::u}};

// The voice's random shape: the draws come in a fixed order (the jitter J first, for every
// voice, then the voice's own), so a seed always gives the same shape.
Shape shapeOf(Voice v, double p, SeededRandom& rng) {
    const double j = 1 + rng.uniform(-0.06, 0.06);
    switch (v) {
    case Voice::meow: {
        const double peak = 1.3 * (1 + rng.uniform(-0.05, 0.05));
        const double d = 0.62 * (1 + rng.uniform(-0.15, 0.15));
        return {d, 610 * p * j, 0, peak, meowTrack, 0.06, std::nullopt};
    }
    case Voice::mew:
        return {
            0.3 * (1 + rng.uniform(-0.15, 0.15)), 610 * p * j * 1.28, 1, 0, mewTrack, 0.048, std::nullopt};
    case Voice::mrraow:
        return {0.95 * (1 + rng.uniform(-0.1, 0.1)),
                610 * p * j * 0.86,
                2,
                0,
                mrraowTrack,
                0.084,
                Roll{0.18, 0.135, 0.045}};
    case Voice::mia:
        return {0.45 * (1 + rng.uniform(-0.12, 0.12)), 610 * p * j, 3, 0, miaTrack, 0.048, std::nullopt};
    case Voice::trill:
        return {0.4 * (1 + rng.uniform(-0.1, 0.1)),
                610 * p * j * 0.78,
                4,
                0,
                trillTrack,
                0.036,
                Roll{2.0, 0.75, 0.25}};
    case Voice::bark: {
        const double j2 = 1 + rng.uniform(-0.06, 0.06);
        const double d = 0.2 * (1 + rng.uniform(-0.12, 0.12));
        return {d, 610 * 0.42 * p * j2, 5, 0, barkTrack, 0.42, Roll{0.12, 0.09, 0.03}};
    }
    case Voice::whine: {
        const double j3 = 1 + rng.uniform(-0.05, 0.05);
        const double d = 0.85 * (1 + rng.uniform(-0.12, 0.12));
        return {d, 610 * 1.5 * p * j3, 6, 0, whineTrack, 0.024, std::nullopt};
    }
    case Voice::hiss:
        break;
    }
    return {};
}

// The pitch contour c(u) of each voiced voice: a factor on the base fundamental.
double contourAt(const Shape& s, double u) {
    switch (s.contour) {
    case 0: // meow: up to its peak, then a long fall
        return u < 0.3 ? eased(0.85, s.peakFactor, u, 0, 0.3) : eased(s.peakFactor, 0.72, u, 0.3, 1);
    case 1: // mew
        return u < 0.4 ? linear(0.95, 1.18, u, 0, 0.4) : linear(1.18, 1.0, u, 0.4, 1);
    case 2: // mrraow
        return u < 0.35 ? eased(0.9, 1.4, u, 0, 0.35) : eased(1.4, 0.7, u, 0.35, 1);
    case 3: // mia: a question that rises at the end
        return u < 0.5 ? linear(0.9, 1.0, u, 0, 0.5) : eased(1.0, 1.4, u, 0.5, 1);
    case 4: // trill
        return eased(0.92, 1.25, u, 0, 1);
    case 5: // bark
        return u < 0.2 ? linear(0.9, 1.3, u, 0, 0.2) : eased(1.3, 0.8, u, 0.2, 1);
    case 6: // whine
        return u < 0.55 ? eased(1.0, 1.28, u, 0, 0.55) : eased(1.28, 1.08, u, 0.55, 1);
    }
    return 1;
}

std::vector<float> normalised(const std::vector<double>& s, double peak, double level) {
    std::vector<float> out(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        out[i] = float(s[i] / peak * level);
    return out;
}

// cos and sin of an angle that moves on sample by sample, kept as a unit vector that is turned
// each sample instead of calling sin and cos for every sample.
struct Phasor {
    double c = 1, s = 0;
    void turn(double dc, double ds) {
        const double nc = c * dc - s * ds;
        s = s * dc + c * ds;
        c = nc;
    }
    // One Newton step back onto the unit circle, now and then, keeps rounding from growing over
    // a long sound.
    void settle() {
        const double g = 1.5 - 0.5 * (c * c + s * s);
        c *= g;
        s *= g;
    }
};

// cos and sin of an angle in radians. For the small steps of a fundamental (well below 0.5) the
// series is exact to far below a float's step and much cheaper than the library's functions.
void stepOf(double angle, double& dc, double& ds) {
    if (!(std::abs(angle) < 0.5)) {
        dc = std::cos(angle);
        ds = std::sin(angle);
        return;
    }
    // Taylor series to x^11 and x^10, summed in pairs (Estrin's scheme) so that the chain of
    // dependent multiplications stays short.
    constexpr double s1 = -1.0 / 6, s2 = 1.0 / 120, s3 = -1.0 / 5040, s4 = 1.0 / 362880, s5 = -1.0 / 39916800;
    constexpr double c1 = -1.0 / 2, c2 = 1.0 / 24, c3 = -1.0 / 720, c4 = 1.0 / 40320, c5 = -1.0 / 3628800;
    const double y = angle * angle, y2 = y * y, y4 = y2 * y2;
    ds = angle * ((1 + s1 * y) + y2 * (s2 + s3 * y) + y4 * (s4 + s5 * y));
    dc = (1 + c1 * y) + y2 * (c2 + c3 * y) + y4 * (c4 + c5 * y);
}

// 1 / k^0.45, the harmonics' fall-off.
const std::array<double, harmonics + 1>& harmonicFalloff() {
    static const auto table = [] {
        std::array<double, harmonics + 1> t{};
        for (int k = 1; k <= harmonics; ++k)
            t[k] = 1 / std::pow(double(k), 0.45);
        return t;
    }();
    return table;
}

// Fundamental, 36 harmonics shaped by three gliding formants, a little breath and an envelope.
std::vector<float> voiced(const Shape& s) {
    const auto n = std::size_t(s.duration * sampleRate);
    const double perSample = 1.0 / sampleRate, perDuration = 1 / s.duration;
    const auto& falloff = harmonicFalloff();
    std::vector<double> out(n);
    // Padded with zeros so that the sum below can run in steps of four.
    std::array<double, harmonics + 5> weight{};
    int top = 0; // the highest harmonic with a weight worth summing
    double breath = 0, peak = peakFloor;
    SeededRandom noise(n);
    // osc holds cos and sin of the phase θ; vibrato.s is sin(2π × 5.5 × t), roll.s sin(2π × 27 × t).
    Phasor osc, vibrato, roll;
    double vc, vs, rc, rs;
    stepOf(twoPi * 5.5 * perSample, vc, vs);
    stepOf(twoPi * 27 * perSample, rc, rs);
    for (std::size_t i = 0; i < n; ++i) {
        const double u = double(i) * perSample * perDuration;
        // vibrato of 1.2 % at 5.5 Hz
        const double f = s.f0 * contourAt(s, u) * (1 + 0.012 * vibrato.s);
        if (i % 64 == 0) {
            // The weights are costly (three Lorentzians per harmonic) and change slowly, so
            // they are held for 64 samples.
            const Formants fm = vowelAt(s.track, u);
            top = 0;
            for (int k = 1; k <= harmonics; ++k) {
                const double kf = k * f;
                double w = 0;
                if (kf < 9000) {
                    double bumps = 0.06;
                    for (const auto& x : fm) {
                        const double d = (kf - x.centre) / x.bandwidth;
                        bumps += x.gain / (1 + d * d);
                    }
                    w = (1 - smoothstep((kf - 6000) * (1.0 / 3000))) * bumps * falloff[k];
                }
                // Harmonics too weak to hear are left out of the sum.
                weight[k] = w > 0.0004 ? w : 0;
                if (weight[k] > 0)
                    top = k;
            }
        }
        // The phase moves on by f / 44100 of a turn.
        double dc, ds;
        stepOf(twoPi * f * perSample, dc, ds);
        osc.turn(dc, ds);
        // sin(kθ) by the Chebyshev recurrence in four interleaved chains of step 4θ: a few
        // multiply-adds per harmonic instead of a sine, without one long chain of dependent steps.
        const double s1 = osc.s, c1 = osc.c;
        const double s2 = 2 * s1 * c1, c2 = c1 * c1 - s1 * s1;
        const double s3 = s2 * c1 + c2 * s1;
        const double s4 = 2 * s2 * c2, c4 = c2 * c2 - s2 * s2;
        const double step = 2 * c4;
        double cur[4] = {s1, s2, s3, s4};
        double prev[4] = {-s3, -s2, -s1, 0}; // sin((k − 4)θ)
        double sum[4] = {0, 0, 0, 0};
        for (int k = 1; k <= top; k += 4) {
            for (int l = 0; l < 4; ++l) {
                sum[l] += weight[k + l] * cur[l];
                const double next = step * cur[l] - prev[l];
                prev[l] = cur[l];
                cur[l] = next;
            }
        }
        const double h = (sum[0] + sum[1]) + (sum[2] + sum[3]);
        breath += 0.3 * (noise.uniform(-1, 1) - breath);
        double env = smoothstep(u * (1 / 0.07)) * (1 - smoothstep((u - 0.68) * (1 / 0.32)));
        if (s.roll && u < s.roll->until) {
            const double m = 0.5 + 0.5 * roll.s;
            const double g = 0.3 + 0.7 * m * m;
            env *= g + (1 - g) * smoothstep((u - s.roll->fadeFrom) / s.roll->fadeWidth);
        }
        out[i] = (h + s.breath * breath) * env;
        peak = std::max(peak, std::abs(out[i]));
        vibrato.turn(vc, vs);
        roll.turn(rc, rs);
        if (i % 64 == 63) {
            osc.settle();
            vibrato.settle();
            roll.settle();
        }
    }
    return normalised(out, peak, 0.85);
}

// Band-passed noise around 4.2 kHz with a sharp onset; its noise is always the same, only its
// length varies.
std::vector<float> hiss(SeededRandom& rng) {
    rng.uniform(-0.06, 0.06); // the jitter every voice draws first, unused here
    const auto n = std::size_t(0.75 * (1 + rng.uniform(-0.15, 0.15)) * sampleRate);
    constexpr double b0 = 0.2383596145353145, b2 = -0.2383596145353145;
    constexpr double a1 = -1.2585936371118072, a2 = 0.523280770929371;
    SeededRandom noise(7);
    std::vector<double> out(n);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, peak = peakFloor;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = noise.uniform(-1, 1);
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        const double v = double(i) / double(n);
        const double env =
            smoothstep(v / 0.03) * (0.55 + 0.45 * std::exp(-18 * v)) * (1 - smoothstep((v - 0.6) / 0.4));
        out[i] = env * y;
        peak = std::max(peak, std::abs(out[i]));
    }
    return normalised(out, peak, 0.8);
}

// A second-order section, all earlier values 0.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double operator()(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

} // namespace

double smoothstep(double x) {
    x = std::min(1.0, std::max(0.0, x));
    return x * x * (3 - 2 * x);
}

const Formants& formants(Vowel v) {
    static const Formants i{{{380, 110, 1.0}, {2300, 220, 0.55}, {3100, 300, 0.25}}};
    static const Formants a{{{850, 160, 1.0}, {1450, 200, 0.7}, {2900, 300, 0.3}}};
    static const Formants u{{{380, 120, 1.0}, {850, 160, 0.45}, {2600, 320, 0.12}}};
    switch (v) {
    case Vowel::i:
        return i;
    case Vowel::a:
        return a;
    case Vowel::u:
        break;
    }
    return u;
}

Formants vowelAt(std::span<const VowelKey> track, double u) {
    if (track.empty())
        return formants(Vowel::a);
    const std::size_t n = track.size();
    std::size_t j = 0;
    // The segment starts at the last keyframe before u, but never at the last keyframe itself.
    while (j + 2 < n && track[j + 1].at < u)
        ++j;
    const VowelKey& from = track[j];
    const VowelKey& to = track[std::min(j + 1, n - 1)];
    double g = 0;
    if (to.at > from.at)
        g = std::min(1.0, std::max(0.0, (u - from.at) / (to.at - from.at)));
    const Formants& a = formants(from.vowel);
    const Formants& b = formants(to.vowel);
    Formants out;
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = {a[k].centre + (b[k].centre - a[k].centre) * g,
                  a[k].bandwidth + (b[k].bandwidth - a[k].bandwidth) * g,
                  a[k].gain + (b[k].gain - a[k].gain) * g};
    return out;
}

std::int64_t pitchKey(double pitch) {
    // 1.16 × 100 is 115.99999999999999 in doubles: without the nudge, 1.16 would share 1.15's
    // sounds (and 0.91 0.90's), and a cat would speak at another cat's pitch.
    return static_cast<std::int64_t>(std::floor(pitch * 100 + 1e-7));
}

std::vector<float> voice(Voice v, double pitch, std::uint64_t seed) {
    SeededRandom rng(seed);
    if (v == Voice::hiss)
        return hiss(rng);
    return voiced(shapeOf(v, pitch, rng));
}

std::vector<float> purrLoop(double pitch) {
    const auto key = pitchKey(pitch);
    const auto n = std::size_t(2.3 / std::sqrt(pitch) * sampleRate);
    SeededRandom rng(static_cast<std::uint64_t>(key));

    const double w0 = twoPi * 650 * pitch / sampleRate;
    const double alpha = std::sin(w0) / 1.6;
    const double cw = std::cos(w0);
    Biquad low{(1 - cw) / 2 / (1 + alpha), (1 - cw) / (1 + alpha), (1 - cw) / 2 / (1 + alpha),
               -2 * cw / (1 + alpha), (1 - alpha) / (1 + alpha)};
    Biquad high{0.9929020223930375, -1.985804044786075, 0.9929020223930375, -1.9857546635181105,
                0.9858534260540391};

    std::vector<double> out(n);
    double peak = peakFloor;
    // The pulse phase φ as cos and sin of 2πφ, turned by the pulse rate of the breath.
    Phasor phase;
    const double inTurn = twoPi * 27.5 / sampleRate, outTurn = twoPi * 24.5 / sampleRate;
    const double ic = std::cos(inTurn), is = std::sin(inTurn), oc = std::cos(outTurn), os = std::sin(outTurn);
    for (std::size_t i = 0; i < n; ++i) {
        const double v = double(i) / double(n);
        double env;
        if (v < 0.4) {
            // Breathing in: softer and a little faster.
            env = 0.6 * smoothstep(v / 0.08) * (1 - smoothstep((v - 0.32) / 0.08));
            phase.turn(ic, is);
        } else {
            env = smoothstep((v - 0.43) / 0.09) * (1 - smoothstep((v - 0.9) / 0.1));
            phase.turn(oc, os);
        }
        if (i % 64 == 63)
            phase.settle();
        const double c1 = phase.c, s1 = phase.s;
        const double c2 = c1 * c1 - s1 * s1, s2 = 2 * s1 * c1;
        const double c4 = c2 * c2 - s2 * s2, s4 = 2 * s2 * c2;
        const double s6 = s4 * c2 + c4 * s2;
        const double b = 0.5 + 0.5 * c1;
        const double pulse = b * b * b * b * b;
        const double x = pulse * (rng.uniform(-1, 1) + 0.35 * s4 + 0.2 * s6);
        out[i] = env * high(low(x));
        peak = std::max(peak, std::abs(out[i]));
    }
    return normalised(out, peak, 0.9);
}

} // namespace px::synth
