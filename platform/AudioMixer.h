#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace px {

// Finished mono samples at 44 100 Hz, shared and never changed once made.
using AudioBuffer = std::shared_ptr<const std::vector<float>>;

// Our own mixer: a set of player nodes, each with one buffer (played once or looped), its own
// volume and stereo pan, summed into the device's output. It is not thread-safe: the owner keeps
// the audio thread out while it changes nodes.
class AudioMixer {
  public:
    using NodeId = int;

    NodeId addNode();
    void removeNode(NodeId id);
    // Plays `buffer` from its start at once, replacing whatever the node still had.
    void play(NodeId id, AudioBuffer buffer, bool loop);
    void stop(NodeId id);
    // −1 left … +1 right; a node at 0 sounds at full volume on both sides.
    void setPan(NodeId id, float pan);
    void setVolume(NodeId id, float volume);
    bool playing(NodeId id) const;
    std::size_t nodeCount() const { return nodes_.size(); }

    // Writes `frames` frames of `channels` interleaved channels (1 or 2) into `out`. Only
    // reads and advances the nodes: no buffer is freed and nothing is allocated, so it may run
    // on the audio thread.
    void render(float* out, std::size_t frames, int channels);

  private:
    struct Node {
        AudioBuffer buffer;
        std::size_t pos = 0;
        bool loop = false;
        bool playing = false;
        float pan = 0;
        float volume = 1;
    };
    std::map<NodeId, Node> nodes_;
    NodeId next_ = 1;
};

} // namespace px
