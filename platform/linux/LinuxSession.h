#pragma once
#include "platform/Session.h"

#include <cstdint>
#include <memory>

namespace px {

class Logind;
class XConnection;

// The user's session on Linux: the idle time and the screen saver (displays dark and back) from
// the X server's screen saver extension, the screen lock and the machine's sleep from the login
// manager. Either source may be missing; what it would tell then goes unseen.
class LinuxSession final : public Session {
  public:
    LinuxSession(std::shared_ptr<XConnection> x, Logind* logind);
    ~LinuxSession() override;

    std::optional<double> idleSeconds() override;

  private:
    std::shared_ptr<XConnection> x_;
    bool hasScreenSaver_ = false;
    std::uint8_t screenSaverEvent_ = 0;
    Connection xEvents_;
    Connection logindEvents_;
};

} // namespace px
