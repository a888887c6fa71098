#pragma once
#include "platform/Power.h"

#include <filesystem>

namespace px {

// The power supply from the kernel's and the power-profiles service's files under `root`
// ("/" on a real system; a fixture tree in tests):
// - on battery: no mains or USB supply is online and a system battery is discharging
//   (sys/class/power_supply; the batteries of mice and keyboards do not count);
// - low power: the ACPI platform profile (sys/firmware/acpi/platform_profile) is "low-power", or
//   the power-profiles service keeps "power-saver" as its profile (var/lib/power-profiles-daemon/
//   state.ini).
// Changes of the low-power profile are announced through fd(): the main loop watches it for
// reading and calls dispatch().
class SysfsPower final : public Power {
  public:
    explicit SysfsPower(std::filesystem::path root = "/");
    ~SysfsPower() override;
    SysfsPower(const SysfsPower&) = delete;
    SysfsPower& operator=(const SysfsPower&) = delete;

    bool onBattery() override;
    bool lowPowerMode() override;

    // Readable when a change may have been announced; -1 when nothing can be watched.
    int fd() const { return epoll_; }
    // Reads what was announced and calls onChange once when something changed. Never waits.
    void dispatch();

  private:
    std::filesystem::path root_;
    int epoll_ = -1;
    int inotify_ = -1;
    int profile_ = -1; // the platform profile, watched for the kernel's change notice
};

} // namespace px
