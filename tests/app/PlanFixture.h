#pragma once
#include "PetFixture.h"

#include "app/pet/Step.h"
#include "kit/core/Numbers.h"

#include <cmath>
#include <regex>
#include <string>

namespace px::test {

// A plan as text with every number rounded to two decimals, so that expectations can be written
// as the plans are thought of: "[walk(660.6, run: false), jump(660.6, 100)]".
inline std::string shown(const std::optional<Plan>& p) {
    if (!p)
        return "none";
    std::string text = step::toString(*p);
    static const std::regex number(R"(-?\d+\.\d+)");
    std::string out;
    auto begin = std::sregex_iterator(text.begin(), text.end(), number);
    std::size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        out += text.substr(last, std::size_t(it->position()) - last);
        double v = std::round(std::stod(it->str()) * 100) / 100;
        out += num::format(v == 0 ? 0.0 : v);
        last = std::size_t(it->position() + it->length());
    }
    return out + text.substr(last);
}

// Pets at the size users start with (scale 3: a body length is 78 points, half of it 39) on the
// fixture's screen (0, 0, 1440, 900, work area up to 875); the floor is at y = 0.
struct PlanFixture : PetFixture {
    PlanFixture() { settings.set(&SettingsValues::scale, 3.0); }

    Cat& pet(Support support, Point at, bool dog = false) {
        Cat& c = add(dog ? "Rex" : "Mia", dog);
        c.support = support;
        c.pos = at;
        c.current.reset();
        if (support.hasWindow())
            if (auto w = world->window(support.windowID))
                c.supportFrame = w->frame;
        return c;
    }
};

} // namespace px::test
