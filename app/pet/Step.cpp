/*
 * Names steps and plans as text and answers whether a step is a certain pose. A plan is written by
 * writing each of its steps, and a step is written as its name, looked up by variant index,
 * followed by its fields in brackets when it has some to show. The name table and the variant's
 * type list are therefore tied together by position. Step's copy, move and destruction are
 * compiled here too.
 */
#include "app/pet/Step.h"

#include "kit/core/Numbers.h"

#include <array>
#include <optional>

namespace px {

// A copied meet or brawl step points at the same Meeting as its original, because only the
// shared_ptr is copied. That is how both pets keep seeing one scene.
Step::Step(const Step& other) = default;
// noexcept matters to Plan: a growing std::vector moves its elements only when the move cannot
// throw, and would copy each Step otherwise.
Step::Step(Step&& other) noexcept = default;
Step& Step::operator=(const Step& other) = default;
Step& Step::operator=(Step&& other) noexcept = default;
Step::~Step() = default;

} // namespace px

namespace px::step {

namespace {

// Must follow the order of StepVariant exactly: index 20 is SeekWindow there and "seekWindow"
// here. The compiler rejects too many entries, but too few leave empty names at the end, and a
// swapped pair goes unnoticed.
constexpr std::array<std::string_view, 46> names{
    "pose",      "once",     "walk",       "face",       "faceCat",      "climb",     "slide",
    "jump",      "z",        "chaseMouse", "eat",        "seekProp",     "useProp",   "doneProp",
    "meet",      "brawl",    "sniff",      "scratch",    "waitFountain", "chaseYarn", "seekWindow",
    "grab",      "hangUp",   "tour",       "waitAtFlap", "heel",         "faceMouse", "chaseLaser",
    "seekTreat", "hiss",     "hearts",     "goOut",      "throughFlap",  "fadeIn",    "seekBox",
    "intoBox",   "outOfBox", "seekCup",    "pushCup",    "dropGift",     "trill",     "letGo",
    "stepOut",   "fetch",    "bark",       "nudgeBowl"};

std::string side(WallSide s) {
    return s == WallSide::left ? "left" : "right";
}
std::string b(bool v) {
    return v ? "true" : "false";
}
std::string n(double v) {
    return num::format(v);
}

std::optional<std::string> payload(const Step& s) {
    // The return type is spelled out because some branches return a string and the last returns
    // nullopt; without it the lambda's return types would disagree.
    return std::visit(
        [](const auto& v) -> std::optional<std::string> {
            using T = std::decay_t<decltype(v)>;
            // The tests must be constexpr, since a branch for one type reads fields the others
            // lack. The last branch takes the steps without fields; a new step with fields lands
            // there too, showing only its name, until it gets a branch.
            if constexpr (std::is_same_v<T, Pose>)
                return std::string(anim::toString(v.kind)) + ", " + n(v.seconds);
            else if constexpr (std::is_same_v<T, Once>)
                return std::string(anim::toString(v.kind));
            else if constexpr (std::is_same_v<T, Walk>)
                return n(v.x) + ", run: " + b(v.run);
            else if constexpr (std::is_same_v<T, Face>)
                return "right: " + b(v.right);
            else if constexpr (std::is_same_v<T, FaceCat>)
                return "pet " + std::to_string(v.cat.value);
            else if constexpr (std::is_same_v<T, Climb>)
                return std::to_string(v.window) + ", " + side(v.side);
            else if constexpr (std::is_same_v<T, Slide>)
                return std::to_string(v.window);
            else if constexpr (std::is_same_v<T, Jump>)
                return n(v.target.x) + ", " + n(v.target.y);
            else if constexpr (std::is_same_v<T, Z>)
                return toString(v.mode);
            else if constexpr (std::is_same_v<T, ChaseMouse> || std::is_same_v<T, Sniff> ||
                               std::is_same_v<T, WaitFountain> || std::is_same_v<T, ChaseYarn> ||
                               std::is_same_v<T, WaitAtFlap> || std::is_same_v<T, Heel>)
                return n(v.seconds);
            else if constexpr (std::is_same_v<T, Eat>)
                return std::to_string(v.treat);
            else if constexpr (std::is_same_v<T, SeekProp> || std::is_same_v<T, UseProp> ||
                               std::is_same_v<T, DoneProp>)
                return std::string(propKind::toString(v.kind));
            else if constexpr (std::is_same_v<T, Meet> || std::is_same_v<T, Brawl>)
                return std::string("meeting");
            else if constexpr (std::is_same_v<T, Scratch>)
                return std::to_string(v.swipes);
            else if constexpr (std::is_same_v<T, SeekWindow> || std::is_same_v<T, Tour>)
                return std::to_string(v.window) + ", " + n(v.x) + ", " + std::to_string(v.attempt);
            else if constexpr (std::is_same_v<T, Grab>)
                return std::to_string(v.window) + ", " + n(v.x);
            else if constexpr (std::is_same_v<T, HangUp>)
                return side(v.side);
            else
                return std::nullopt;
        },
        s);
}

} // namespace

std::string_view name(const Step& s) {
    return names[s.index()];
}

std::string toString(const Step& s) {
    std::string out(name(s));
    if (auto p = payload(s))
        out += "(" + *p + ")";
    return out;
}

std::string toString(const Plan& p) {
    std::string out = "[";
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (i)
            out += ", ";
        out += toString(p[i]);
    }
    return out + "]";
}

bool isPose(const std::optional<Step>& s, std::initializer_list<AnimKind> kinds) {
    // No endless recursion: *s is a Step, so the overload for a plain Step is the exact match. An
    // empty optional is no pose.
    return s && isPose(*s, kinds);
}

bool isPose(const Step& s, std::initializer_list<AnimKind> kinds) {
    if (!std::holds_alternative<Pose>(s))
        return false;
    AnimKind k = std::get<Pose>(s).kind;
    for (auto want : kinds)
        if (want == k)
            return true;
    return false;
}

} // namespace px::step
