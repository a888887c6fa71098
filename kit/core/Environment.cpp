/*
 * Looks up process variables and parses numeric ones through the virtual value(), so a fake
 * environment's numbers take the same path.
 */
#include "kit/core/Environment.h"

#include "kit/core/Numbers.h"

#include <cmath>
#include <cstdlib>

namespace px {

std::optional<double> Environment::number(std::string_view name) const {
    auto v = value(name);
    if (!v)
        return std::nullopt;
    auto n = num::parseDouble(*v);
    if (!n || !std::isfinite(*n))
        return std::nullopt;
    return n;
}

const Environment& Environment::process() {
    static const ProcessEnvironment env;
    return env;
}

std::optional<std::string> ProcessEnvironment::value(std::string_view name) const {
    // The copy supplies the terminating zero that getenv needs and a string_view does not promise.
    if (const char* v = std::getenv(std::string(name).c_str()))
        return std::string(v);
    return std::nullopt;
}

} // namespace px
