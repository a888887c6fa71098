#pragma once
#include "app/senses/Voice.h"
#include "platform/AudioOut.h"

#include <cstdint>
#include <map>
#include <string>

namespace px {

class Random;

// The voices and purr loops made so far in this run. A voice at one pitch settles on at most
// three variants, each synthesised once when first drawn and then reused; nothing is removed.
class VoiceCache {
  public:
    // Variants are drawn from `random`, the program's seedable source.
    explicit VoiceCache(Random& random) : random_(random) {}

    // One of the voice's three variants at the pitch factor.
    AudioBuffer buffer(Voice v, double pitch);
    // The purr loop at the pitch factor, the same for a pitch every time.
    AudioBuffer purrLoop(double pitch);

    // "meow-100-2": voice, pitch key and variant.
    static std::string key(Voice v, double pitch, int variant);

    // How many sounds were synthesised (a cached one counts once).
    int synthesised() const { return synthesised_; }

  private:
    Random& random_;
    std::map<std::string, AudioBuffer> voices_;
    std::map<std::int64_t, AudioBuffer> purrs_;
    int synthesised_ = 0;
};

} // namespace px
