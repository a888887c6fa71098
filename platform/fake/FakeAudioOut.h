#pragma once
#include "platform/AudioOut.h"

#include <map>
#include <set>
#include <vector>

namespace px {

// An audio device that records what it is asked to play and renders through the real mixer
// into a recording sink when a test pulls frames.
class FakeAudioOut final : public AudioOut {
  public:
    struct Played {
        NodeId node;
        AudioBuffer buffer;
        bool loop;
    };

    bool start() override {
        ++starts;
        running_ = available;
        return available;
    }
    void stop() override {
        ++stops;
        running_ = false;
    }
    bool running() const override { return running_; }

    NodeId addNode() override {
        const NodeId id = AudioOut::addNode();
        nodes.insert(id);
        return id;
    }
    void removeNode(NodeId id) override {
        nodes.erase(id);
        AudioOut::removeNode(id);
    }
    void play(NodeId id, AudioBuffer buffer, bool loop) override {
        played.push_back({id, buffer, loop});
        AudioOut::play(id, std::move(buffer), loop);
    }
    void setPan(NodeId id, float pan) override {
        pans[id] = pan;
        AudioOut::setPan(id, pan);
    }
    void setVolume(NodeId id, float volume) override {
        volumes[id] = volume;
        AudioOut::setVolume(id, volume);
    }

    // The device pulling `frames` frames of `channels` channels; they are also kept in `sink`.
    std::vector<float> pull(std::size_t frames, int channels = 2) {
        std::vector<float> out(frames * std::size_t(channels));
        render(out.data(), frames, channels);
        sink.insert(sink.end(), out.begin(), out.end());
        return out;
    }

    bool available = true; // false: no device, start() fails
    int starts = 0;
    int stops = 0;
    std::vector<Played> played;
    std::set<NodeId> nodes;
    std::map<NodeId, float> pans;
    std::map<NodeId, float> volumes;
    std::vector<float> sink;

  private:
    bool running_ = false;
};

} // namespace px
