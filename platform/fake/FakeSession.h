#pragma once
#include "platform/Session.h"

namespace px {

// A session a test drives: it sets the idle time and sends events.
class FakeSession final : public Session {
  public:
    std::optional<double> idleSeconds() override { return idle; }
    void send(SessionEvent e) { events_.emit(e); }

    std::optional<double> idle = 0.0;
};

} // namespace px
