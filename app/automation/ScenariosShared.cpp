/*
 * Connects the scripted test scenarios to the running program: one instance is built on the shared
 * roster, world and main queue, and is given a table of named actions plus callbacks for treats,
 * the laser and absences. The lambdas look up their manager when they run, so filling the table
 * does not touch those managers yet. Whatever concerns presence first asks whether Places exists
 * and otherwise does nothing.
 */
#include "app/account/Account.h"
#include "app/account/Places.h"
#include "app/automation/TestScenarios.h"
#include "app/core/AppParts.h"
#include "app/core/DogStore.h"
#include "app/core/PetVisibility.h"
#include "app/core/Services.h"
#include "app/items/FoodManager.h"
#include "app/items/LaserController.h"
#include "app/items/PropManager.h"
#include "app/items/ToyManager.h"
#include "app/roster/CatManager.h"
#include "app/world/AwayController.h"
#include "app/world/World.h"
#include "kit/api/AccountSession.h"
#include "kit/core/Environment.h"

#include <deque>
#include <memory>
#include <string>

namespace px {

namespace {

// Presence sends the pets in `ids` away, each once the one before has had its answer.
void sendAwayInTurn(std::shared_ptr<std::deque<std::string>> ids) {
    // Asked again before each pet, because the answer to the previous one arrives later and Places
    // may be gone by then.
    if (ids->empty() || !Places::exists())
        return;
    std::string id = std::move(ids->front());
    ids->pop_front();
    // The callback holds a share of the list, so the list outlives the caller and goes once the
    // chain ends.
    Places::shared().model().sendAway(id, [ids] { sendAwayInTurn(ids); });
}

std::deque<std::string> petsHere() {
    std::deque<std::string> out;
    if (!Places::exists())
        return out;
    for (const auto& row : Places::shared().overview())
        if (row.here)
            out.push_back(row.id);
    return out;
}

void showDogs(bool shown) {
    for (const auto& dog : DogStore::shared().dogs())
        PetVisibility::shared().set(dog.id, shown);
}

} // namespace

// Allocated once and not deleted, so no destructor runs for it at program exit.
TestScenarios& TestScenarios::shared() {
    static TestScenarios* instance = [] {
        auto& s = services();
        const Environment& env = programEnvironment();
        Collaborators c{CatManager::shared(), World::shared(), *s.mainQueue, env};
        auto& a = c.actions;
        a["cleanFountain"] = [] { PropManager::shared().cleanFountain(); };
        a["box"] = [] { ToyManager::shared().toggleBox(); };
        a["yarn"] = [] { ToyManager::shared().throwYarn(); };
        a["cup"] = [] { ToyManager::shared().placeCup(); };
        a["ball"] = [] { ToyManager::shared().throwBall(std::nullopt); };
        a["ballFloor"] = [] {
            // The point is halfway across the main screen and 80 above the bottom of its full
            // frame; without a main screen no ball is thrown.
            if (auto main = World::shared().mainScreen())
                ToyManager::shared().throwBall(Point{main->frame.midX(), main->frame.minY() + 80});
        };
        a["callAll"] = [] {
            if (Places::exists())
                Places::shared().callAll();
        };
        a["callOne"] = [] {
            if (!Places::exists())
                return;
            auto& places = Places::shared();
            // Takes the first row in overview order that can be called, and ends there, so one
            // action calls at most one pet.
            for (const auto& row : places.overview())
                if (places.canCall(row.id)) {
                    places.call(row.id);
                    return;
                }
        };
        a["sendFirst"] = [] {
            // petsHere is empty when Places does not exist, so the check below also covers
            // Places::shared().
            auto here = petsHere();
            if (!here.empty())
                Places::shared().model().sendAway(here.front());
        };
        a["signOut"] = [] { Account::shared().session().signOut(false); };
        a["hideDogs"] = [] { showDogs(false); };
        a["showDogs"] = [] { showDogs(true); };
        a["quit"] = [] {
            if (auto* delegate = RunningApp::current())
                delegate->requestQuit();
        };
        c.sendHereAway = [] { sendAwayInTurn(std::make_shared<std::deque<std::string>>(petsHere())); };
        c.dropTreats = [](Point at, int count) { FoodManager::shared().drop(at, count); };
        c.startLaser = [] { LaserController::shared().startAuto(); };
        c.sendAway = [](double minutes) { AwayController::shared().send(minutes); };
        return new TestScenarios(std::move(c));
    }();
    return *instance;
}

} // namespace px
