#pragma once

namespace px {

class PetRoster;
class Random;
class Toy;

// Who goes for the ball once it has been thrown: the most eager free dog fetches, the others may
// run after it for a bit, and the cats look.
namespace DogFetch {

// The ball was just thrown (a throw, a click or a throw-in). `silenced`: the app is paused, or a
// call runs while the pets keep quiet in calls; then nobody moves.
void thrown(const Toy& ball, PetRoster& roster, Random& random, bool silenced);

} // namespace DogFetch

} // namespace px
