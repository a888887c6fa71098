// Builders and executors of the pet's later features (treats, props, toys, window visits, dog
// commands, fetch, the cat flap). The interpreter already calls them by name; until their
// features land a builder gives no plan, an action does nothing and a running step ends at once,
// which is how each step behaves when its item is not there.
#include "app/pet/Cat.h"

namespace px {

void Cat::startHeel() {}

void Cat::chaseLaser(double) {
    finishStep();
}
void Cat::heeling(double, double) {
    finishStep();
}

} // namespace px
