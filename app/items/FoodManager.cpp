/*
 * Owns the treats from throw to removal and arbitrates between pets that want the same one. tick()
 * advances the clock now_, moves the treats and fades out the old ones; claims are stamped with
 * that clock, so they run out only as ticks arrive. Pointers handed out by available() and treat()
 * stay valid only until that treat is erased.
 */
#include "app/items/FoodManager.h"

#include "app/core/AppSettings.h"
#include "app/pet/Cat.h"
#include "app/pet/PetContext.h"
#include "app/world/World.h"
#include "kit/core/Random.h"

#include <algorithm>

namespace px {

FoodManager::FoodManager(OverlayHost& overlays, World& world, const AppSettings& settings, Random& random)
    : overlays_(overlays), world_(world), settings_(settings), random_(random) {}

FoodManager::~FoodManager() = default;

void FoodManager::drop(Point at, int count) {
    double scale = settings_->pixelScale();
    for (int i = 0; i < std::max(0, count); ++i) {
        // Centres the fan on the throw point: three treats get k = -1, 0, 1, four get -1, 0, 1, 2.
        int k = i - (count - 1) / 2;
        double vx = k * random_.rnd(60, 110) * scale / 3 + random_.rnd(-30, 30);
        double vy = random_.rnd(80, 240);
        double lifetime = random_.rnd(200, 300);
        treats_.push_back(std::make_unique<Treat>(overlays_, nextID_++, at, Vec{vx, vy}, lifetime, scale));
    }
    // New treats are appended, so the front holds the oldest: with 62 treats the first two go.
    if (treats_.size() > maxTreats)
        treats_.erase(treats_.begin(), treats_.begin() + std::ptrdiff_t(treats_.size() - maxTreats));
    if (roster_)
        for (Cat* c : roster_->pets())
            c->treatsDropped();
}

void FoodManager::screensChanged() {
    for (auto& t : treats_)
        t->body.bringOnScreen(4 * settings_->scale, world_);
}

void FoodManager::tick(double dt) {
    now_ += dt;
    double scale = settings_->pixelScale();
    for (auto& t : treats_) {
        t->body.step(dt, 4 * scale, world_);
        // Time in the air does not count towards the lifetime.
        if (t->rests())
            t->age += dt;
        t->place(scale);
    }
    // Ids are collected first, since consume() erases from the vector this loop walks.
    std::vector<int> gone;
    for (auto& t : treats_) {
        // A fade that has begun runs to its end. It starts only for a resting treat past its
        // lifetime with no claim younger than 15 s.
        if (!(t->fade > 0)) {
            bool claimed = t->claimedBy && now_ - t->claimTime <= claimSeconds;
            if (!(t->rests() && !claimed && t->age > t->lifetime))
                continue;
        }
        t->fade += dt;
        t->window().setAlpha(std::max(0.0, 1 - t->fade / fadeSeconds));
        if (t->fade >= fadeSeconds)
            gone.push_back(t->id);
    }
    for (int id : gone)
        consume(id);
}

std::vector<Treat*> FoodManager::available(PetId pet, const std::set<int>& skipping) {
    std::vector<Treat*> out;
    for (auto& t : treats_) {
        if (!t->rests() || t->fade > 0 || skipping.contains(t->id))
            continue;
        // A pet still sees its own claimed treat, and others see it again once the claim has
        // expired.
        if (!t->claimedBy || *t->claimedBy == pet || now_ - t->claimTime > claimSeconds)
            out.push_back(t.get());
    }
    return out;
}

Treat* FoodManager::treat(int id) {
    for (auto& t : treats_)
        if (t->id == id)
            return t.get();
    return nullptr;
}

void FoodManager::consume(int id) {
    auto it = std::find_if(treats_.begin(), treats_.end(), [&](const auto& t) { return t->id == id; });
    if (it != treats_.end())
        treats_.erase(it);
}

void FoodManager::snubbed(const std::vector<int>& ids, PetId pet) {
    releaseClaims(pet);
    // min() can only shorten the life: at age 40 with a lifetime of 250, a draw of 30 gives 70.
    for (int id : ids)
        if (Treat* t = treat(id))
            t->lifetime = std::min(t->lifetime, t->age + random_.rnd(25, 50));
}

// Replaces another pet's claim without asking, so callers choose from available() first.
void FoodManager::claim(int id, PetId pet) {
    releaseClaims(pet);
    if (Treat* t = treat(id)) {
        t->claimedBy = pet;
        t->claimTime = now_;
    }
}

void FoodManager::releaseClaims(PetId pet) {
    for (auto& t : treats_)
        if (t->claimedBy == pet)
            t->claimedBy.reset();
}

void FoodManager::removeAll() {
    treats_.clear();
}

void FoodManager::applyScale() {
    for (auto& t : treats_)
        t->applyScale(settings_->pixelScale());
}

bool FoodManager::anyMoving() const {
    return std::any_of(treats_.begin(), treats_.end(), [](const auto& t) { return !t->rests(); });
}

} // namespace px
