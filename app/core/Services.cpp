/*
 * Holds the one service table and picks the environment anew at each call.
 */
#include "app/core/Services.h"

#include "kit/core/Environment.h"

namespace px {

Services& services() {
    static Services s;
    return s;
}

const Environment& programEnvironment() {
    return services().environment ? *services().environment : Environment::process();
}

} // namespace px
