/*
 * Hands each caller the same mutable Services.
 */
#include "app/shell/Services.h"

namespace px {

Services& services() {
    // Built on the first call, with every pointer null.
    static Services s;
    return s;
}

} // namespace px
