/*
 * Stands in for screen capture: open() hands out a surface and notes the request in a state shared
 * with it, send() plays events into that state, and destroying the surface closes the capture.
 */
#pragma once
#include "platform/CaptureScreens.h"

#include <memory>

namespace px {

// Records the capture that is open and lets a test send it events.
class FakeCaptureScreens final : public CaptureScreens {
  public:
    struct State {
        bool open = false;
        int opened = 0;
        CaptureLook look;
        std::function<void(const CaptureEvent&)> events;
    };

    std::unique_ptr<CaptureSurface> open(const CaptureLook& look,
                                         std::function<void(const CaptureEvent&)> events) override {
        // A refused open leaves the state untouched, so opened() counts successful opens only.
        if (refuse)
            return nullptr;
        state_->open = true;
        ++state_->opened;
        state_->look = look;
        state_->events = std::move(events);
        return std::make_unique<Surface>(state_);
    }

    bool isOpen() const { return state_->open; }
    int opened() const { return state_->opened; }
    const CaptureLook& look() const { return state_->look; }
    // Delivers an event to the open capture; nothing when none is open.
    void send(CaptureEvent::Kind kind, Point at = {}) {
        if (state_->open && state_->events) {
            // Called through a copy, because the handler may destroy the surface, whose destructor
            // clears the stored function while it would still be running.
            auto events = state_->events;
            events({kind, at});
        }
    }

    bool refuse = false;

  private:
    struct Surface final : CaptureSurface {
        explicit Surface(std::shared_ptr<State> s) : state(std::move(s)) {}
        ~Surface() override {
            state->open = false;
            state->events = nullptr;
        }
        std::shared_ptr<State> state;
    };
    // Shared, so a surface that outlives this object can still write to it.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace px
