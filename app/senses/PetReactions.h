#pragma once

namespace px {

// What the monitors ask of the household: the roster answers for all its pets, each pet applying
// its own rules (held, outside, cooldowns, quiet in calls).
class PetReactions {
  public:
    virtual ~PetReactions() = default;
    // A call has just started: active pets settle down.
    virtual void calmDown() = 0;
    // A notification banner came in at x: every pet that is not outside startles, in roster order.
    virtual void startle(double fromX) = 0;
    // The user is back after `awayFor` seconds: the roster picks and staggers the greeting pets.
    virtual void greet(double awayFor) = 0;
};

} // namespace px
