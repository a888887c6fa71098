/*
 * Copies the platform's power state into two flags, once on start, then on a timer and whenever
 * the power source announces a change. Both triggers run the same poll, which an environment
 * variable can override.
 */
#include "app/senses/Power.h"

#include "app/core/Services.h"
#include "kit/core/Environment.h"
#include "platform/Power.h"

namespace px {

PowerMonitor::PowerMonitor(Power& power, MainQueue& queue, const Environment& environment)
    : power_(power), queue_(queue), environment_(environment) {}

PowerMonitor::~PowerMonitor() {
    *alive_ = false;
}

PowerMonitor& PowerMonitor::shared() {
    auto& s = services();
    static PowerMonitor monitor(*s.power, *s.mainQueue,
                                programEnvironment());
    return monitor;
}

void PowerMonitor::start() {
    if (timer_)
        return;
    // Fills the flags before returning, so readers need not wait 30 s for the first timer tick.
    poll();
    std::weak_ptr<bool> alive = alive_;
    auto pollIfAlive = [this, alive] {
        if (auto a = alive.lock(); a && *a)
            poll();
    };
    timer_ = queue_.every(pollInterval, pollIfAlive);
    power_.onChange = pollIfAlive;
}

void PowerMonitor::poll() {
    // Test override: "low" forces both flags, "battery" only the battery.
    const auto forced = environment_.value("PX_POWER");
    if (forced == "low") {
        lowPower_ = true;
        onBattery_ = true;
        return;
    }
    lowPower_ = power_.lowPowerMode();
    // Under "battery", the low-power flag still comes from the platform.
    onBattery_ = forced == "battery" ? true : power_.onBattery();
}

} // namespace px
