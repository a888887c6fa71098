/*
 * Keeps the login registration as a flag and counts the attempts to change it.
 */
#pragma once
#include "platform/LoginItem.h"

#include <optional>

namespace px {

class FakeLoginItem final : public LoginItem {
  public:
    bool enabled() const override { return on; }
    Result<void> registerApp() override {
        ++registers;
        // The attempt is already counted here; a set failure returns before the flag changes, and
        // repeats until cleared.
        if (failure)
            return std::unexpected(*failure);
        on = true;
        return {};
    }
    Result<void> unregisterApp() override {
        ++unregisters;
        if (failure)
            return std::unexpected(*failure);
        on = false;
        return {};
    }

    bool on = false;
    int registers = 0;
    int unregisters = 0;
    std::optional<Error> failure;
};

} // namespace px
