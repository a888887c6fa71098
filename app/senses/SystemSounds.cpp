#include "app/senses/SystemSounds.h"
#include "app/senses/SeededRandom.h"
#include "app/senses/VoiceSynth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace px::systemSounds {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
constexpr double rate = synth::sampleRate;

// Samples of f(t) over `seconds`, with a 2 ms fade at both ends against clicks, peak at 0.7.
std::vector<float> render(double seconds, const std::function<double(double)>& f) {
    const auto n = std::size_t(seconds * rate);
    std::vector<double> s(n);
    double peak = 0.000000001;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double edge = std::min(1.0, std::min(t, seconds - t) / 0.002);
        s[i] = f(t) * edge;
        peak = std::max(peak, std::abs(s[i]));
    }
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = float(s[i] / peak * 0.7);
    return out;
}

// A sine whose frequency follows `hz(t)`, integrated so that glides stay smooth.
struct Glide {
    double phase = 0;
    double operator()(double hz) {
        phase += hz / rate;
        phase -= std::floor(phase);
        return std::sin(twoPi * phase);
    }
};

} // namespace

std::optional<std::vector<float>> make(std::string_view name) {
    if (name == "Tink") // a small metal ping
        return render(0.18, [](double t) {
            return std::exp(-t / 0.04) * (std::sin(twoPi * 2800 * t) + 0.4 * std::sin(twoPi * 4116 * t));
        });
    if (name == "Pop") { // a cork: a fast downward chirp
        Glide g;
        return render(0.08, [g](double t) mutable {
            return std::exp(-t / 0.015) * g(250 + 650 * std::exp(-t / 0.012));
        });
    }
    if (name == "Bottle") { // blowing over a bottle: a hollow tone with some breath
        SeededRandom noise(3);
        return render(0.4, [noise](double t) mutable {
            const double swell = std::min(1.0, t / 0.03) * std::exp(-t / 0.12);
            return swell * (std::sin(twoPi * 440 * t) + 0.15 * std::sin(twoPi * 880 * t) +
                            0.05 * noise.uniform(-1, 1));
        });
    }
    if (name == "Frog") // three croaks of a low buzz
        return render(0.22, [](double t) {
            const double cycle = std::fmod(t, 0.07);
            if (cycle > 0.045)
                return 0.0;
            const double gate = std::sin(std::numbers::pi * cycle / 0.045);
            double s = 0;
            for (int k = 1; k <= 9; k += 2)
                s += std::sin(twoPi * 160 * k * t) / k;
            return gate * s;
        });
    if (name == "Glass") // a struck glass: inharmonic partials that die at their own pace
        return render(0.6, [](double t) {
            return std::exp(-t / 0.25) * std::sin(twoPi * 1568 * t) +
                   0.5 * std::exp(-t / 0.12) * std::sin(twoPi * 1568 * 2.76 * t) +
                   0.25 * std::exp(-t / 0.06) * std::sin(twoPi * 1568 * 5.4 * t);
        });
    if (name == "Funk") { // a low, buzzy thud that sags
        Glide g1, g2, g3;
        return render(0.35, [g1, g2, g3](double t) mutable {
            const double hz = 90 + 20 * std::exp(-t / 0.08);
            return std::exp(-t / 0.1) * (g1(hz) + 0.5 * g2(2 * hz) + 0.33 * g3(3 * hz));
        });
    }
    if (name == "Morse") // two short beeps
        return render(0.14, [](double t) {
            // Each beep ramps over 3 ms so that its edges do not click.
            auto beep = [t](double from, double to) {
                return (t < from || t > to) ? 0.0 : std::min(1.0, std::min(t - from, to - t) / 0.003);
            };
            return (beep(0, 0.05) + beep(0.09, 0.14)) * std::sin(twoPi * 1050 * t);
        });
    return std::nullopt;
}

} // namespace px::systemSounds
