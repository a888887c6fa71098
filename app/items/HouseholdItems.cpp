/*
 * Joins the separate item managers behind the two interfaces that pets and the frame loop use. Pet
 * questions are passed on to the manager in charge, and answers come back as copies or ids rather
 * than pointers, so a pet holds nothing that dangles when an item goes. The frame hooks fan one
 * call out to the managers. Props and treats are required; feeding, toys, laser and gifts may be
 * null, and calls that need a missing one give a neutral answer or do nothing.
 */
#include "app/items/HouseholdItems.h"

#include "app/items/FeedingController.h"
#include "app/items/FoodManager.h"
#include "app/items/GiftManager.h"
#include "app/items/LaserController.h"
#include "app/items/PropManager.h"
#include "app/items/ToyManager.h"
#include "kit/core/Clamp.h"
#include "kit/core/Numbers.h"
#include "kit/props/PropArt.h"
#include "kit/props/PropVariants.h"

namespace px {

namespace {
std::string whole(double v) {
    return std::to_string(truncatedInt(v));
}
} // namespace

// The laser and the gifts are not passed in: they are public fields that can be set later, hence
// the null checks at each use.
HouseholdItems::HouseholdItems(PropManager& props, FoodManager& food, FeedingController* feeding,
                               ToyManager* toys)
    : props_(props), food_(food), feeding_(feeding), toys_(toys) {}

void HouseholdItems::releaseProps(PetId pet) {
    props_.release(pet);
}

void HouseholdItems::releaseTreats(PetId pet) {
    food_.releaseClaims(pet);
}

std::optional<double> HouseholdItems::litterHeight() const {
    // Inside this class plain Prop means PetItems::Prop, the copy handed to pets, so the manager's
    // own type needs the px:: prefix. The same holds for Toy.
    if (const px::Prop* p = props_.prop(PropKind::litter))
        return p->height();
    return std::nullopt;
}

double HouseholdItems::litterDirt() const {
    return props_.litterDirt();
}

// The copy shows the treat at this moment; a pet that follows it has to ask again, and gets none
// once it is eaten or faded.
std::optional<PetItems::Item> HouseholdItems::treat(int id) const {
    if (Treat* t = food_.treat(id))
        return Item{t->body.pos, t->body.support};
    return std::nullopt;
}

std::optional<PetItems::Prop> HouseholdItems::prop(PropKind kind) const {
    const px::Prop* p = props_.prop(kind);
    if (!p)
        return std::nullopt;
    Prop out;
    out.pos = p->body.pos;
    out.support = p->body.support;
    out.width = p->width();
    return out;
}

// Keeps the order of available(), oldest first. An id that has since been consumed is harmless, as
// a later lookup finds nothing.
std::vector<int> HouseholdItems::availableTreats(PetId pet, const std::set<int>& skipping) const {
    std::vector<int> out;
    for (Treat* t : food_.available(pet, skipping))
        out.push_back(t->id);
    return out;
}

bool HouseholdItems::treatsFalling() const {
    return food_.anyMoving();
}

// None means either unclaimed or gone. The age of the claim is not checked, so a claim older than
// 15 s is still reported although available() already offers the treat to others.
std::optional<PetId> HouseholdItems::treatClaimedBy(int id) const {
    if (Treat* t = food_.treat(id))
        return t->claimedBy;
    return std::nullopt;
}

void HouseholdItems::claimTreat(int id, PetId pet) {
    food_.claim(id, pet);
}

void HouseholdItems::eatTreat(int id) {
    // Erases the treat at once, without a fade.
    food_.consume(id);
}

void HouseholdItems::snubTreats(const std::vector<int>& ids, PetId pet) {
    food_.snubbed(ids, pet);
}

double HouseholdItems::bowlLevel(PropKind bowl) const {
    return props_.level(bowl);
}

bool HouseholdItems::fountainOn() const {
    return props_.fountainOn();
}

double HouseholdItems::fountainDirt() const {
    return props_.fountainDirt();
}

bool HouseholdItems::claimProp(PropKind kind, PetId pet) {
    return props_.claim(kind, pet);
}

bool HouseholdItems::propBusy(PropKind kind, PetId pet) const {
    return props_.isBusy(kind, pet);
}

void HouseholdItems::setBowlLevel(PropKind bowl, double level) {
    props_.setLevel(bowl, level);
}

void HouseholdItems::setFountainDirt(double dirt) {
    props_.setFountainDirt(dirt);
}

void HouseholdItems::setLitterDirt(double dirt) {
    props_.setLitterDirt(dirt);
}

void HouseholdItems::moveProp(PropKind kind, double x) {
    props_.moveProp(kind, x);
}

std::optional<PetItems::Toy> HouseholdItems::toy(ToyKind kind) const {
    // Having no toy manager and having no toy of this kind look the same to the caller.
    const px::Toy* t = toys_ ? toys_->toy(kind) : nullptr;
    if (!t)
        return std::nullopt;
    Toy out;
    out.pos = t->body.pos;
    out.support = t->body.support;
    out.roll = t->roll;
    out.occupants = int(t->occupants.size());
    out.width = t->width();
    out.height = t->height();
    out.tipped = t->tipped;
    out.heldBy = t->heldBy;
    return out;
}

void HouseholdItems::hitToy(ToyKind kind, double roll, std::optional<Vec> toss) {
    if (toys_)
        toys_->hitToy(kind, roll, toss);
}

void HouseholdItems::holdBall(PetId pet) {
    // Only the holder is recorded here; the ball's support and speed stay as they are, and an
    // earlier holder is replaced.
    if (px::Toy* ball = toys_ ? toys_->toy(ToyKind::ball) : nullptr)
        ball->heldBy = pet;
}

void HouseholdItems::dropBall(PetId pet, std::optional<Vec> vel) {
    px::Toy* ball = toys_ ? toys_->toy(ToyKind::ball) : nullptr;
    // Only the current holder can let go. A ball held by nobody also fails this test, so a late
    // call from a pet that lost the ball changes nothing.
    if (!ball || ball->heldBy != pet)
        return;
    ball->heldBy.reset();
    // Without a speed the ball is merely released and keeps its support; with one it is thrown.
    if (!vel)
        return;
    // The throw needs all of these: the ball goes into the air, forgets the frame it was resting
    // on, and counts as having bounced already, as a dropped gift does.
    ball->body.support = Support::air();
    ball->body.supportFrame.reset();
    ball->body.bounced = true;
    ball->body.vel = *vel;
}

std::optional<Point> HouseholdItems::lastThrow() const {
    return toys_ ? toys_->lastThrow : std::nullopt;
}

bool HouseholdItems::enterBox(PetId pet) {
    return toys_ && toys_->enterBox(pet);
}

void HouseholdItems::leaveBox(PetId pet) {
    if (toys_)
        toys_->leaveBox(pet);
}

bool HouseholdItems::laserOn() const {
    return laser && laser->on();
}

Point HouseholdItems::laserDot() const {
    // Without a laser this is the default point, which is no real position, so laserOn() has to be
    // asked first.
    return laser ? laser->dot : Point{};
}

bool HouseholdItems::maybeGift(PetId pet, double outsideFor) {
    // The gift pointer is reduced to yes or no; the gift stays owned by its manager.
    return gifts && gifts->maybeGift(pet, outsideFor);
}

std::optional<GiftKind> HouseholdItems::dropGift(PetId pet) {
    return gifts ? gifts->drop(pet) : std::nullopt;
}

void HouseholdItems::itemsTick(double dt, bool paused) {
    // Skipping food_.tick() also stops the treats' clock, so lifetimes and claims do not run down
    // during a pause.
    if (!paused) {
        food_.tick(dt);
        // While paused the laser's clock stands still with the dot.
        if (laser)
            laser->tick(dt);
    }
    // Props, toys and gifts are stepped in a pause as well, so a gift dropped just before it still
    // lands.
    props_.tick(dt);
    // The toys settle and roll while the app is paused, too.
    if (toys_)
        toys_->tick(dt);
    if (gifts)
        gifts->tick(dt);
}

bool HouseholdItems::itemsActive() const {
    if (toys_)
        for (const auto& [kind, t] : toys_->toys())
            if (!t->resting() || t->roll != 0)
                return true;
    // An open treat capture or a lit laser counts as activity even when no item moves.
    return food_.anyMoving() || (feeding_ && feeding_->active()) || laserOn() ||
           (gifts && gifts->anyMoving());
}

bool HouseholdItems::itemsRideWindow() const {
    // One prop, treat or toy standing on a platform is enough, so the search stops at the first
    // hit.
    for (auto kind : propKind::allCases)
        if (const px::Prop* p = props_.prop(kind); p && p->body.support.kind == Support::Kind::platform)
            return true;
    for (const auto& t : food_.treats())
        if (t->body.support.kind == Support::Kind::platform)
            return true;
    if (toys_)
        for (const auto& [kind, t] : toys_->toys())
            if (t->body.support.kind == Support::Kind::platform)
                return true;
    return false;
}

std::string HouseholdItems::toys() const {
    // The leading space lets the status pieces be joined directly. An entry reads kind:x,y, with
    // "~" added while the toy is not at rest and "T" when it is tipped, as in 120,40~T.
    std::string out = " toys=";
    if (!toys_)
        return out;
    bool first = true;
    for (const auto& [kind, t] : toys_->toys()) {
        if (!first)
            out += " ";
        first = false;
        out += std::string(toyKind::toString(kind)) + ":" + whole(t->body.pos.x) + "," + whole(t->body.pos.y);
        if (!t->resting())
            out += "~";
        if (t->tipped)
            out += "T";
    }
    return out;
}

std::string HouseholdItems::careState() const {
    // Gives text such as " bowl=0.50 fountain=true/0.25 dirt=0.10 laser=false"; the number after
    // the slash is the fountain's dirt.
    return " bowl=" + num::fixed(props_.bowlLevel(), 2) +
           " fountain=" + (props_.fountainOn() ? "true" : "false") + "/" +
           num::fixed(props_.fountainDirt(), 2) + " dirt=" + num::fixed(props_.litterDirt(), 2) +
           " laser=" + (laserOn() ? "true" : "false");
}

std::string HouseholdItems::propsAndTreats() const {
    std::string out = " props=";
    bool first = true;
    // Kinds that are not set up are left out, so the separator depends on first rather than on the
    // loop position.
    for (auto kind : propKind::allCases) {
        const px::Prop* p = props_.prop(kind);
        if (!p)
            continue;
        if (!first)
            out += " ";
        first = false;
        out +=
            std::string(propKind::toString(kind)) + ":" + whole(p->body.pos.x) + "," + whole(p->body.pos.y);
    }
    out += " treats=";
    first = true;
    for (const auto& t : food_.treats()) {
        if (!first)
            out += " ";
        first = false;
        // Treats are listed by id, as several can lie about at once: treat 7 in the air reads
        // 7:300,12~.
        out += std::to_string(t->id) + ":" + whole(t->body.pos.x) + "," + whole(t->body.pos.y);
        if (!t->rests())
            out += "~";
    }
    return out;
}

void HouseholdItems::itemsSync(bool scaleChanged) {
    // The props are synced on every call and before any rescaling, so applyScale() works on the
    // set that is current by then.
    props_.sync();
    if (scaleChanged) {
        props_.applyScale();
        food_.applyScale();
    }
}

void HouseholdItems::itemsScreensChanged() {
    props_.screensChanged();
    food_.screensChanged();
    if (toys_)
        toys_->screensChanged();
    if (gifts)
        gifts->screensChanged();
}

void HouseholdItems::itemsReload() {
    // Both caches are told to forget before rebuild(), so the rebuild does not pick up the art
    // held until now.
    PropArt::forget();
    PropVariants::forget();
    props_.rebuild();
}

void HouseholdItems::awayItems(bool away) {
    // Props are only hidden and come back when away turns false.
    props_.setHidden(away);
    if (away) {
        // Treats are deleted, and the capture and the laser are ended; nothing here brings them
        // back on return. Ending the capture also keeps a click from throwing new treats while the
        // pets are away.
        food_.removeAll();
        if (feeding_)
            feeding_->end();
        if (laser)
            laser->stop();
    }
}

} // namespace px
