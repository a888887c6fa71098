#pragma once
#include "platform/AudioMixer.h"

namespace px {

// The sound output: an audio device fed by our own mixer of player nodes. The device is opened
// on demand and paused when nothing sounds; nodes and what they hold survive a pause.
class AudioOut {
  public:
    using NodeId = AudioMixer::NodeId;

    virtual ~AudioOut() = default;

    // Makes the device play, opening it first when needed. False when there is no usable device;
    // a later call tries again.
    virtual bool start() = 0;
    // Pauses the device.
    virtual void stop() = 0;
    virtual bool running() const = 0;

    virtual NodeId addNode();
    virtual void removeNode(NodeId id);
    // Plays `buffer` at once, replacing whatever the node still had; `loop` repeats it endlessly.
    virtual void play(NodeId id, AudioBuffer buffer, bool loop);
    virtual void stopNode(NodeId id);
    virtual void setPan(NodeId id, float pan);
    virtual void setVolume(NodeId id, float volume);

  protected:
    // Keeps the device's audio thread out while the nodes change.
    virtual void lock() {}
    virtual void unlock() {}
    // The device's render, called on its audio thread with the lock held.
    void render(float* out, std::size_t frames, int channels) { mixer_.render(out, frames, channels); }

  private:
    AudioMixer mixer_;
};

} // namespace px
