#include "app/senses/VoiceCache.h"
#include "app/senses/VoiceSynth.h"
#include "kit/core/Hash.h"
#include "kit/core/Random.h"

namespace px {

std::string VoiceCache::key(Voice v, double pitch, int variant) {
    return std::string(voice::toString(v)) + "-" + std::to_string(synth::pitchKey(pitch)) + "-" +
           std::to_string(variant);
}

AudioBuffer VoiceCache::buffer(Voice v, double pitch) {
    const int variant = int(random_.integer(0, 2));
    const std::string k = key(v, pitch, variant);
    if (auto it = voices_.find(k); it != voices_.end())
        return it->second;
    // Seeded from a hash of the key that is the same in every run, so a variant sounds alike
    // from one launch to the next.
    auto made = std::make_shared<const std::vector<float>>(synth::voice(v, pitch, hash::fnv1a64(k)));
    ++synthesised_;
    voices_.emplace(k, made);
    return made;
}

AudioBuffer VoiceCache::purrLoop(double pitch) {
    const auto k = synth::pitchKey(pitch);
    if (auto it = purrs_.find(k); it != purrs_.end())
        return it->second;
    auto made = std::make_shared<const std::vector<float>>(synth::purrLoop(pitch));
    ++synthesised_;
    purrs_.emplace(k, made);
    return made;
}

} // namespace px
