#pragma once
#include "app/onboarding/StagePet.h"
#include "kit/sprites/AnimKind.h"

#include <vector>

namespace px {

// The still picture of the onboarding stage: where each pet stands and in which pose, with the
// floor and the flap at their places. The animated stage plays the same scenes in motion.
namespace StageStill {

struct Geometry {
    double floorY = 0; // the floor line
    double flapX = 0;  // the flap's centre
    double left = 0;   // the walking range
    double right = 0;
    double x(double fraction) const { return left + fraction * (right - left); }
};

struct Placement {
    StagePet pet;
    double x = 0; // centre, points
    AnimKind kind = AnimKind::idle;
};

Geometry geometry(double width, double height, double unit);
// The pets at their places, drawn left to right; none while they leave.
std::vector<Placement> placements(const std::vector<StagePet>& pets, const StageScene& scene, double width,
                                  double height, double unit);

} // namespace StageStill

} // namespace px
