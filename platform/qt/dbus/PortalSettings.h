#pragma once
#include "kit/core/Signal.h"

#include <memory>
#include <optional>
#include <string>

namespace px {

// What the desktop's settings portal (org.freedesktop.portal.Settings on the session bus) says
// about the look of applications: the colour scheme and whether the desktop animates. Asked
// without blocking; until the answer comes, and on a desktop without the portal, nothing is known.
// Changes made on the desktop later are followed.
class PortalSettings {
  public:
    enum class Scheme { none, dark, light };

    // The program's instance, on the session bus.
    static PortalSettings& shared();
    // On the bus at `busAddress`; the session bus when it is empty.
    explicit PortalSettings(const std::string& busAddress = {});
    ~PortalSettings();
    PortalSettings(const PortalSettings&) = delete;
    PortalSettings& operator=(const PortalSettings&) = delete;

    // The stated preference; none when the desktop states none.
    Scheme scheme() const { return scheme_; }
    // Whether the desktop animates; none when it does not say.
    std::optional<bool> animations() const { return animations_; }

    // After a change of either.
    Signal<> changed;

    // The portal's colour-scheme value (0 none, 1 dark, 2 light; anything else counts as none).
    static Scheme schemeOf(unsigned value);

  private:
    class Listener;
    friend class Listener;
    void set(Scheme scheme);
    void setAnimations(bool on);

    Scheme scheme_ = Scheme::none;
    std::optional<bool> animations_;
    std::unique_ptr<Listener> listener_;
};

} // namespace px
