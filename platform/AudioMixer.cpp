/*
 * Keeps a table of player nodes and adds their samples into one output block. Control calls look a
 * node up by id and do nothing when it is gone; they change the state that render reads and
 * advances. A node plays only while it holds a non-empty buffer, and render relies on that.
 */
#include "platform/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace px {

AudioMixer::NodeId AudioMixer::addNode() {
    // Ids count up from 1 and are not reused after removal, so a stale id finds no node.
    const NodeId id = next_++;
    nodes_.emplace(id, Node{});
    return id;
}

void AudioMixer::removeNode(NodeId id) {
    nodes_.erase(id);
}

void AudioMixer::play(NodeId id, AudioBuffer buffer, bool loop) {
    auto it = nodes_.find(id);
    if (it == nodes_.end())
        return;
    Node& n = it->second;
    // Tested before the move below empties `buffer`. A null or empty one leaves the node silent,
    // so render can dereference it and read sample 0.
    n.playing = buffer && !buffer->empty();
    n.buffer = std::move(buffer);
    n.pos = 0;
    n.loop = loop;
}

void AudioMixer::stop(NodeId id) {
    if (auto it = nodes_.find(id); it != nodes_.end())
        it->second.playing = false;
}

void AudioMixer::setPan(NodeId id, float pan) {
    if (auto it = nodes_.find(id); it != nodes_.end())
        it->second.pan = std::isfinite(pan) ? std::min(1.0f, std::max(-1.0f, pan)) : 0.0f;
}

void AudioMixer::setVolume(NodeId id, float volume) {
    if (auto it = nodes_.find(id); it != nodes_.end())
        it->second.volume = std::isfinite(volume) ? std::max(0.0f, volume) : 0.0f;
}

bool AudioMixer::playing(NodeId id) const {
    auto it = nodes_.find(id);
    return it != nodes_.end() && it->second.playing;
}

void AudioMixer::render(float* out, std::size_t frames, int channels) {
    channels = std::max(1, channels);
    std::fill(out, out + frames * std::size_t(channels), 0.0f);
    for (auto& [id, n] : nodes_) {
        if (!n.playing)
            continue;
        const std::vector<float>& s = *n.buffer;
        // Balance: the far side is turned down, the near side stays at full volume.
        const float left = n.volume * std::min(1.0f, 1.0f - n.pan);
        // At pan 0.5 and volume 1, left is 0.5 and right stays 1.
        const float right = n.volume * std::min(1.0f, 1.0f + n.pan);
        for (std::size_t f = 0; f < frames; ++f) {
            const float v = s[n.pos];
            float* frame = out + f * std::size_t(channels);
            if (channels == 1) {
                frame[0] += v * n.volume;
            } else {
                frame[0] += v * left;
                frame[1] += v * right;
            }
            // With 3 samples and 5 frames, a loop gives samples 0, 1, 2, 0, 1; a single play adds
            // three and stops.
            if (++n.pos == s.size()) {
                n.pos = 0;
                if (!n.loop) {
                    n.playing = false;
                    break;
                }
            }
        }
    }
    // Several loud voices at once must not wrap or crackle: hold the sum to full scale.
    for (std::size_t i = 0; i < frames * std::size_t(channels); ++i)
        out[i] = std::min(1.0f, std::max(-1.0f, out[i]));
}

} // namespace px
