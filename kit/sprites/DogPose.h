#pragma once
#include "kit/sprites/Pose.h"

#include <optional>
#include <string_view>
#include <vector>

// The vector skeleton of one drawn dog frame, in pixels of a 32 x 32 frame (x to the right, y
// downwards, the dog faces right, the ground at y = 30). Unlike the cat, a dog is drawn in profile:
// one eye, a muzzle that reaches forward and ears that hang from the back of the skull.
namespace px {

// The three body plans of the built-in breeds.
enum class DogShape { retriever, dachshund, collie };

// The proportions of one breed, in frame pixels.
struct DogBuild {
    DogShape shape = DogShape::retriever;
    double leg = 8;         // the shoulder's height above the ground
    double bodyRx = 9;      // half the body's length
    double bodyRy = 4.6;    // half its height
    double headR = 4;       // the skull's radius
    double legR = 1.3;      // the legs' thickness (radius)
    double muzzle = 5;      // from the skull's centre to the tip of the nose
    double muzzleR0 = 2;    // the muzzle's radius at the skull
    double muzzleR1 = 1.6;  // and at the nose
    P headUp{4.5, -9};      // the standing head's centre from the shoulder
    double earLength = 1.0; // hanging ears, over the skull's radius

    // The breed key's build; an unknown key gets the retriever's.
    static DogBuild of(std::string_view breedKey);
};

enum class DogJaw { shut, open, wide, pant };

struct DogHead {
    P c;
    double r = 4;
    // Positive tips the muzzle down.
    double tilt = 0;
    Eyes eyes = Eyes::open;
    DogJaw jaw = DogJaw::shut;
    // 0: the ears hang; 1: they fly up and back (falling, leaping).
    double earLift = 0;
    // The hanging ear's tip moved back by this many pixels (a shake swings it).
    double earSwing = 0;
    bool operator==(const DogHead&) const = default;
};

struct DogLeg {
    P from, to;
    // On the far side of the body: drawn behind it and a quarter darker.
    bool far = false;
    // A foot at the lower end (not on legs that dangle or lie along the ground).
    bool foot = true;
    bool operator==(const DogLeg&) const = default;
};

struct DogPose {
    Ell body;
    // The hind quarter of a sitting dog, drawn over the body.
    std::optional<Ell> haunch;
    // Where the neck leaves the body; the neck runs from here to the head.
    P neck;
    DogHead head;
    std::vector<DogLeg> legs;      // behind the head (far ones behind the body too)
    std::vector<DogLeg> frontLegs; // in front of the head (a scratching hind leg, begging paws)
    // Root to tip; fewer than two points draw no tail.
    std::vector<P> tail;
    bool tailFront = false;
    // Drops flying off a shaking dog.
    std::vector<P> drops;
    bool operator==(const DogPose&) const = default;
};

} // namespace px
