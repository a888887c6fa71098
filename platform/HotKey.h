#pragma once
#include <functional>

namespace px {

// The global key combination of the away mode, Control+Alt+Super+K, pressed anywhere on the
// desktop. Registered once for the life of the process.
class HotKey {
  public:
    virtual ~HotKey() = default;
    // From now on every press of the combination calls `pressed` on the main thread. When another
    // program holds the combination the key simply does nothing; that is logged, never reported.
    virtual void install(std::function<void()> pressed) = 0;
};

} // namespace px
