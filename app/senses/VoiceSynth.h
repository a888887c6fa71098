#pragma once
#include "app/senses/Voice.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Every pet sound is computed, none is recorded. These are plain functions from a voice, a pitch
// and a seed to mono samples at 44 100 Hz (32-bit float, peak below full scale); the same
// arguments always give the same samples.
namespace px::synth {

inline constexpr int sampleRate = 44100;

enum class Vowel { i, a, u };

// One resonance of the vocal tract: centre and bandwidth in Hz, and its weight.
struct Formant {
    double centre = 0;
    double bandwidth = 1;
    double gain = 0;
    bool operator==(const Formant&) const = default;
};
using Formants = std::array<Formant, 3>;

// A point of a vowel glide: at `at` (a fraction of the voice's duration) the mouth shapes `vowel`.
struct VowelKey {
    double at;
    Vowel vowel;
};

const Formants& formants(Vowel v);
// The formants at normalised time u along a track, each component interpolated linearly
// between the two keyframes around u.
Formants vowelAt(std::span<const VowelKey> track, double u);

// x² (3 − 2x) of x held to [0, 1].
double smoothstep(double x);

// The pitch as whole hundredths, truncated: pitches that agree there share their sounds.
std::int64_t pitchKey(double pitch);

// One utterance of the voice at the pitch factor (1 is a middle voice); its length, exact pitch
// and inflection are drawn from `seed`.
std::vector<float> voice(Voice v, double pitch, std::uint64_t seed);

// The purr loop at the pitch factor: two breaths of pulsed, filtered noise, the same for a pitch
// every time.
std::vector<float> purrLoop(double pitch);

} // namespace px::synth
