#pragma once
#include "kit/core/Error.h"

namespace px {

// Starting the application when the user logs in.
class LoginItem {
  public:
    virtual ~LoginItem() = default;
    virtual bool enabled() const = 0;
    virtual Result<void> registerApp() = 0;
    virtual Result<void> unregisterApp() = 0;
};

} // namespace px
