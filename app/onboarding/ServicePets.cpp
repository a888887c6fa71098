/*
 * Moves each blocking pet request off the calling thread: a background job makes the request, then
 * posts the result to the main queue, where the caller's callback runs. The jobs capture this
 * object by plain pointer and use its API and queue, so it has to stay alive until they have run.
 */
#include "app/onboarding/ServicePets.h"

#include "kit/core/Background.h"
#include "kit/core/MainQueue.h"

namespace px {

void ServicePets::samples(Household household, std::function<void(APIResult<std::vector<SamplePet>>)> done) {
    background_.run([this, household, done = std::move(done)]() mutable {
        auto r = api_.samples(household);
        queue_.post([r = std::move(r), done = std::move(done)] { done(r); });
    });
}

void ServicePets::adopt(std::vector<std::string> keys, std::function<void(APIResult<void>)> done) {
    background_.run([this, keys = std::move(keys), done = std::move(done)]() mutable {
        auto r = api_.adopt(keys);
        queue_.post([r = std::move(r), done = std::move(done)] { done(r); });
    });
}

void ServicePets::addDog(std::string name, DogBreed breed, std::function<void(APIResult<void>)> done) {
    background_.run(
        [this, name = std::move(name), breed = std::move(breed), done = std::move(done)]() mutable {
            // The new dog's id is not needed here: it reaches this computer through the next sync.
            auto r = api_.addDog(name, breed);
            // The callback takes only success or failure, so the value of a good answer is dropped
            // and an error is passed on unchanged.
            APIResult<void> out = r ? APIResult<void>{} : APIResult<void>(std::unexpected(r.error()));
            queue_.post([out = std::move(out), done = std::move(done)] { done(out); });
        });
}

} // namespace px
