#pragma once
#include "app/pet/PropKind.h"
#include "app/pet/ZMode.h"
#include "app/world/WallSide.h"
#include "kit/core/Geometry.h"
#include "kit/model/PetId.h"
#include "kit/sprites/AnimKind.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace px {

// The scene two pets share while they meet or brawl; both pets' steps hold the same object.
struct Meeting;

// One element of a pet's plan. Every case is a small struct; the variant's index is the case
// number plans are described by, so the order below is fixed.
namespace step {
struct Pose {
    AnimKind kind;
    double seconds;
};
struct Once {
    AnimKind kind;
};
struct Walk {
    double x;
    bool run = false;
};
struct Face {
    bool right;
};
struct FaceCat {
    PetId cat;
};
struct Climb {
    std::uint32_t window;
    WallSide side;
};
struct Slide {
    std::uint32_t window;
};
struct Jump {
    Point target;
};
struct Z {
    ZMode mode;
};
struct ChaseMouse {
    double seconds;
};
struct Eat {
    int treat;
};
struct SeekProp {
    PropKind kind;
};
struct UseProp {
    PropKind kind;
};
struct DoneProp {
    PropKind kind;
};
struct Meet {
    std::shared_ptr<Meeting> meeting;
};
struct Brawl {
    std::shared_ptr<Meeting> meeting;
};
struct Sniff {
    double seconds;
};
struct Scratch {
    int swipes;
};
struct WaitFountain {
    double seconds;
};
struct ChaseYarn {
    double seconds;
};
struct SeekWindow {
    std::uint32_t window;
    double x;
    int attempt;
};
struct Grab {
    std::uint32_t window;
    double x;
};
struct HangUp {
    WallSide side;
};
struct Tour {
    std::uint32_t window;
    double x;
    int attempt;
};
struct WaitAtFlap {
    double seconds;
};
struct Heel {
    double seconds;
};
// clang-format off
struct FaceMouse {}; struct ChaseLaser {}; struct SeekTreat {}; struct Hiss {}; struct Hearts {};
struct GoOut {}; struct ThroughFlap {}; struct FadeIn {}; struct SeekBox {}; struct IntoBox {};
struct OutOfBox {}; struct SeekCup {}; struct PushCup {}; struct DropGift {}; struct Trill {};
struct LetGo {}; struct StepOut {}; struct Fetch {}; struct Bark {}; struct NudgeBowl {};
// clang-format on
} // namespace step

using StepVariant =
    std::variant<step::Pose, step::Once, step::Walk, step::Face, step::FaceCat, step::Climb, step::Slide,
                 step::Jump, step::Z, step::ChaseMouse, step::Eat, step::SeekProp, step::UseProp,
                 step::DoneProp, step::Meet, step::Brawl, step::Sniff, step::Scratch, step::WaitFountain,
                 step::ChaseYarn, step::SeekWindow, step::Grab, step::HangUp, step::Tour, step::WaitAtFlap,
                 step::Heel, step::FaceMouse, step::ChaseLaser, step::SeekTreat, step::Hiss, step::Hearts,
                 step::GoOut, step::ThroughFlap, step::FadeIn, step::SeekBox, step::IntoBox, step::OutOfBox,
                 step::SeekCup, step::PushCup, step::DropGift, step::Trill, step::LetGo, step::StepOut,
                 step::Fetch, step::Bark, step::NudgeBowl>;

// Plans are built and copied in nearly every pet source. Copying, moving and destroying a variant
// of this many kinds is costly to compile, so these are compiled once, in Step.cpp, instead of in
// every source that copies a plan.
struct Step : StepVariant {
    using StepVariant::StepVariant;
    using StepVariant::operator=;
    Step(const Step& other);
    Step(Step&& other) noexcept;
    Step& operator=(const Step& other);
    Step& operator=(Step&& other) noexcept;
    ~Step();
};

using Plan = std::vector<Step>;

static_assert(std::variant_size_v<StepVariant> == 46);

namespace step {
// The case name ("pose", "faceCat", "nudgeBowl").
std::string_view name(const Step& s);
// The step as plans are written down: "pose(idle, 1.5)", "walk(120, run: true)", "faceMouse".
std::string toString(const Step& s);
// "[once(stretch), pose(idle, 2)]".
std::string toString(const Plan& p);

template <class T> bool is(const Step& s) {
    return std::holds_alternative<T>(s);
}
template <class T> bool is(const std::optional<Step>& s) {
    return s && std::holds_alternative<T>(*s);
}
// A pose of one of the kinds.
bool isPose(const std::optional<Step>& s, std::initializer_list<AnimKind> kinds);
bool isPose(const Step& s, std::initializer_list<AnimKind> kinds);
} // namespace step

} // namespace px
