#pragma once
#include "kit/sprites/AnimKind.h"
#include "kit/sprites/Pose.h"

#include <vector>

namespace px {

// One frame of a generated animation: what to draw and for how many seconds.
struct TimedPose {
    Pose pose;
    double duration = 0;
};

// The choreography of the generated cat: fifteen hand-made lists serve every animation kind.
// Every call builds its list afresh.
namespace Poses {

std::vector<TimedPose> frames(AnimKind kind);

std::vector<TimedPose> idle();
std::vector<TimedPose> lookAround();
std::vector<TimedPose> walk();
std::vector<TimedPose> run();
std::vector<TimedPose> loaf();
std::vector<TimedPose> sleep();
std::vector<TimedPose> stretch();
std::vector<TimedPose> groom();
std::vector<TimedPose> yawn();
std::vector<TimedPose> happy();
std::vector<TimedPose> meow();
std::vector<TimedPose> crouch();
std::vector<TimedPose> jump();
std::vector<TimedPose> fall();
std::vector<TimedPose> dragged();

// The head of the sitting cat.
inline const Head sitHead{{20.5, 11}, 5, 1.5, Eyes::open, Mouth::none, false, 0};

// Sitting upright with the tail curled around the front, its tip lifted by `tailTip`.
Pose sitPose(const Head& head, double tailTip, bool raisePaw);
// Lying like a loaf; `breath` is 0 or 1.
Pose loafPose(double breath, Eyes eyes);
// Curled up asleep; `breath` is 0 or 1.
Pose sleepPose(double breath);

} // namespace Poses

} // namespace px
