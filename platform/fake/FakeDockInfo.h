/*
 * Returns the placement set in a field, none by default, and counts each query.
 */
#pragma once
#include "platform/DockInfo.h"

namespace px {

class FakeDockInfo final : public DockInfo {
  public:
    std::optional<DockPlacement> placement() override {
        ++measurements;
        return dock;
    }

    std::optional<DockPlacement> dock;
    int measurements = 0;
};

} // namespace px
