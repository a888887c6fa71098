#include "platform/AudioOut.h"

#include <utility>

namespace px {

AudioOut::NodeId AudioOut::addNode() {
    lock();
    const NodeId id = mixer_.addNode();
    unlock();
    return id;
}

void AudioOut::removeNode(NodeId id) {
    lock();
    mixer_.removeNode(id);
    unlock();
}

void AudioOut::play(NodeId id, AudioBuffer buffer, bool loop) {
    // The buffer the node held is freed here, on the caller's thread, never on the audio thread.
    lock();
    mixer_.play(id, std::move(buffer), loop);
    unlock();
}

void AudioOut::stopNode(NodeId id) {
    lock();
    mixer_.stop(id);
    unlock();
}

void AudioOut::setPan(NodeId id, float pan) {
    lock();
    mixer_.setPan(id, pan);
    unlock();
}

void AudioOut::setVolume(NodeId id, float volume) {
    lock();
    mixer_.setVolume(id, volume);
    unlock();
}

} // namespace px
