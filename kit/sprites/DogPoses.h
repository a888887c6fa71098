#pragma once
#include "kit/sprites/AnimKind.h"
#include "kit/sprites/DogPose.h"

#include <vector>

namespace px {

struct TimedDogPose {
    DogPose pose;
    double duration = 0;
};

// The choreography of the drawn dogs. Kinds a cat has too play as many frames as the cat's and
// hold each as long; kinds only dogs have play at their kind's frame rate.
namespace DogPoses {

// The kinds a dog is drawn in, in the order of AnimKind. The rest borrow frames from these.
const std::vector<AnimKind>& drawnKinds();

// Empty for a kind that is not drawn.
std::vector<TimedDogPose> frames(const DogBuild& build, AnimKind kind);

} // namespace DogPoses

} // namespace px
