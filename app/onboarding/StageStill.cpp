/*
 * Works out where each pet stands and in which pose when nothing moves, as plain data without
 * drawing. A placement takes a fraction from the scene and turns it into points over the walking
 * range. The fractions, poses and measures equal those of StageModel, so a change in one has to be
 * made in the other too.
 */
#include "app/onboarding/StageStill.h"

#include <algorithm>
#include <cmath>

namespace px::StageStill {

Geometry geometry(double width, double height, double unit) {
    Geometry g;
    g.floorY = std::round(height * 0.64);
    g.flapX = width - 24 - 12 * unit;
    g.left = 16 * unit + 10;
    g.right = g.flapX - 22 * unit;
    return g;
}

std::vector<Placement> placements(const std::vector<StagePet>& pets, const StageScene& scene, double width,
                                  double height, double unit) {
    using K = StageScene::Kind;
    std::vector<Placement> out;
    if (scene.kind == K::leaving)
        return out;
    auto g = geometry(width, height, unit);
    const double n = double(pets.size());
    for (std::size_t index = 0; index < pets.size(); ++index) {
        const auto& pet = pets[index];
        const double i = double(index);
        const AnimKind resting = pet.isDog() ? AnimKind::pant : AnimKind::idle;
        double f = 0.5;
        AnimKind kind = resting;
        switch (scene.kind) {
        case K::waiting: {
            // The offset of half the row's width keeps the group centred: two pets stand at 0.38
            // and 0.62, and one at 0.5.
            double s = n < 2 ? 0 : std::min(0.8 / (n - 1), 0.24);
            f = i * s + 0.5 - (n - 1) * s / 2;
            break;
        }
        case K::welcome:
            f = n < 2 ? 0.5 : 0.05 + 0.9 * i / (n - 1);
            break;
        case K::character:
            if (pet.id == "nelo") {
                f = 0;
                kind = AnimKind::idle;
            } else if (pet.id == "trixa") {
                f = 0.68;
                kind = AnimKind::sleep;
            } else if (pet.id == "wumbi") {
                f = 1.0;
                kind = AnimKind::groom;
            } else {
                f = 0.25;
                kind = pet.isDog() ? AnimKind::wag : AnimKind::idle;
            }
            break;
        case K::travel:
            if (pet.id == "nelo") {
                f = 0.7;
                kind = AnimKind::idle;
            } else {
                // The index counts nelo as well, so with nelo first the next two stand at 0.22 and
                // 0.44.
                f = 0.22 * i;
            }
            break;
        case K::home:
            // Roaming pets are spread over the floor in the still picture.
            f = n < 2 ? 0.5 : i / (n - 1);
            kind = AnimKind::idle;
            break;
        case K::leaving:
            break;
        }
        out.push_back({pet, g.x(f), kind});
    }
    // Pets further right are painted over those to their left. The stable sort keeps list order
    // for pets at the same place, so the picture does not vary between calls.
    std::stable_sort(out.begin(), out.end(),
                     [](const Placement& a, const Placement& b) { return a.x < b.x; });
    return out;
}

} // namespace px::StageStill
