/*
 * Keeps one actor for each pet id and moves it in small time steps towards a goal that depends on
 * the scene, the pet and its place in the list. A step notes scene changes, adds actors for new
 * pets, lets hidden ones in and moves the visible ones, then drops those that have left. Drawing
 * reads the state of the last step and changes nothing, so a step has to come first for pets to
 * show. Passages through the flap share one time stamp, which spaces the pets out. The still
 * picture uses the same goals but no actors.
 */
#include "app/onboarding/StageModel.h"

#include "app/core/EventLog.h"
#include "kit/core/Clamp.h"
#include "kit/core/Environment.h"
#include "kit/core/Random.h"
#include "kit/props/FlapArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace px {

namespace {

// A roaming cat draws one of these on reaching its target. The draw goes by the array's size, so
// entries can be added without touching it.
constexpr std::array<AnimKind, 6> catActs{AnimKind::idle, AnimKind::groom,      AnimKind::yawn,
                                          AnimKind::loaf, AnimKind::lookAround, AnimKind::happy};
constexpr std::array<AnimKind, 5> dogActs{AnimKind::idle, AnimKind::wag, AnimKind::sniff, AnimKind::pant,
                                          AnimKind::happy};

// The heart: 7 x 6 art pixels, top row first.
constexpr std::array<std::string_view, 6> heartRows{".XX.XX.", "XXXXXXX", "XXXXXXX",
                                                    ".XXXXX.", "..XXX..", "...X..."};

bool isNelo(const StagePet& p) {
    return p.id == "nelo";
}

} // namespace

// The door is centred on flapX by taking off 12 art pixels. With unit 2, flapX 552 and floorY 128
// its top left corner is at 528, 80.
Rect StageModel::Geometry::flap() const {
    return {std::round(flapX - 12 * unit), std::round(floorY - 25 * unit + 2), FlapArt::width * unit,
            FlapArt::height * unit};
}

// Pets stop 22 art pixels short of the flap's centre, so a resting pet does not stand in the
// doorway. A 600 by 200 stage at unit 2 gives floorY 128, flapX 552 and a walking range from 42 to
// 508.
StageModel::Geometry StageModel::Geometry::of(Size size, double unit) {
    Geometry g;
    g.unit = unit;
    g.floorY = std::round(size.height * 0.64);
    g.flapX = size.width - 24 - 12 * unit;
    g.left = 16 * unit + 10;
    g.right = g.flapX - 22 * unit;
    return g;
}

// The random source is held by reference and the flap art by bare pointer, so both must outlive
// the model.
StageModel::StageModel(Collaborators c)
    : random_(c.random), flap_(c.flap), spritesFor_(std::move(c.spritesFor)), note_(std::move(c.note)) {}

double StageModel::warmUp(const Environment& env) {
    return env.isSet("PX_TEST_ONBOARDING_SHOTS") ? 4 : 0;
}

const FlapArt& StageModel::flapArt() const {
    return flap_ ? *flap_ : FlapArt::shared();
}

StageModel::Goal StageModel::goalFor(const StagePet& pet, std::size_t index, std::size_t count,
                                     const StageScene& scene) {
    using K = StageScene::Kind;
    const double i = double(index), n = double(count);
    const AnimKind resting = pet.isDog() ? AnimKind::pant : AnimKind::idle;
    auto stand = [](double x, AnimKind pose) { return Goal{Goal::Kind::stand, x, 0, pose}; };
    switch (scene.kind) {
    case K::waiting: {
        // Pets stand in a group centred on 0.5, at most 0.24 apart. Three stand at 0.26, 0.5 and
        // 0.74; six would be too wide at that gap, so it shrinks to 0.16 and they reach from 0.1
        // to 0.9.
        double m = n < 2 ? 0 : std::min(0.8 / (n - 1), 0.24);
        return stand(i * m + (0.5 - (n - 1) * m * 0.5), resting);
    }
    case K::welcome:
        // Spreads the row from 0.05 to 0.95, so three pets stand at 0.05, 0.5 and 0.95. A single
        // pet takes the middle, which also avoids dividing by zero.
        return stand(n < 2 ? 0.5 : i * 0.9 / (n - 1) + 0.05, resting);
    case K::character:
        // The default cats are known by their id alone.
        if (pet.id == "nelo")
            return Goal{Goal::Kind::pace, 0, 0.5, AnimKind::idle};
        if (pet.id == "trixa")
            return stand(0.68, AnimKind::sleep);
        if (pet.id == "wumbi")
            return stand(1.0, AnimKind::groom);
        return stand(0.25, pet.isDog() ? AnimKind::wag : AnimKind::idle);
    case K::travel:
        if (pet.id == "nelo")
            return Goal{Goal::Kind::trip, 0.7, 0, AnimKind::idle};
        return stand(i * 0.22, resting);
    case K::home:
        return Goal{Goal::Kind::roam};
    case K::leaving:
        return Goal{Goal::Kind::leave};
    }
    return Goal{};
}

// The start time moves only when the kind changes. Callers set the same kind on every step, and
// restarting it each time would hold the animation at its beginning.
void StageModel::setKind(Actor& a, AnimKind k, double now) {
    if (a.kind != k) {
        a.kind = k;
        a.kindStart = now;
    }
}

void StageModel::rest(Actor& a, AnimKind pose, double now) {
    setKind(a, now < a.happyUntil ? AnimKind::happy : pose, now);
}

// Returns true on arrival and leaves the pose to the caller. A remaining distance within one move,
// or within half a point, snaps to the target; otherwise the pet would overshoot and turn back and
// forth around it. At unit 2 and a step of 0.1 s a walking pet moves about 4.7 points.
bool StageModel::walk(Actor& a, double to, double dt, bool run, double now) {
    double move = (run ? runSpeed : walkSpeed) * unit_ * dt;
    if (std::fabs(to - a.x) <= std::max(0.5, move)) {
        a.x = to;
        return true;
    }
    a.facingRight = to > a.x;
    a.x += a.facingRight ? move : -move;
    setKind(a, run ? AnimKind::run : AnimKind::walk, now);
    return false;
}

void StageModel::addHeart(double x, double floorY, double unit, double at) {
    if (!reduceMotion)
        hearts_.push_back({x, floorY - 30 * unit, at});
}

// Tries to bring a hidden pet on stage and returns false while it has to wait; the next step then
// asks again. It reads the scene, so step must have stored that before.
bool StageModel::enter(Actor& a, const Goal& goal, bool first, const Geometry& g, double now) {
    using K = StageScene::Kind;
    Entry entry = Entry::flap;
    if (a.pet.id == "balu" && scene_->kind == K::welcome)
        entry = Entry::fromLeft;
    else if (first && scene_->kind != K::home)
        entry = Entry::atOnce;
    // A pet back from a trip stays out for 3 seconds. The early default of outSince lets one that
    // has never been out pass at once.
    if (goal.kind == Goal::Kind::trip && now < a.outSince + 3)
        return false;
    switch (entry) {
    case Entry::flap:
        if (!(now - lastPass_ > flapGap))
            return false;
        // Stamping the pass here makes the next hidden pet in the same step find no gap and wait,
        // so pets come in one by one.
        lastPass_ = flapOpened_ = now;
        a.x = g.flapX;
        a.facingRight = false;
        break;
    case Entry::fromLeft:
        if (!(now - sceneStart_ > 0.8))
            return false;
        // The picture is 32 art pixels wide and centred on x, so this puts it just outside the
        // left edge.
        a.x = -16 * g.unit;
        a.facingRight = true;
        break;
    case Entry::atOnce:
        a.x = g.x(goal.x);
        break;
    }
    a.visible = true;
    return true;
}

// Draws eight random spots and keeps the one farthest from its nearest neighbour, counting the
// others by where they are heading. With neighbours bound for 100 and 400, a draw of 250 scores
// 150 and beats 380, which scores 20. With nobody else visible the first draw stays.
double StageModel::roamTarget(const Actor& a, const Geometry& g) {
    double best = 0, bestDistance = -1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        double x = random_.rnd(g.left, g.right);
        double nearest = std::numeric_limits<double>::infinity();
        for (const auto& o : actors_)
            if (&o != &a && o.visible)
                nearest = std::min(nearest, std::fabs(o.target.value_or(o.x) - x));
        if (attempt == 0 || nearest > bestDistance) {
            best = x;
            bestDistance = nearest;
        }
    }
    return best;
}

void StageModel::act(Actor& a, const Goal& goal, const Geometry& g, double now, double dt) {
    using GK = Goal::Kind;
    switch (goal.kind) {
    case GK::stand:
        if (!walk(a, g.x(goal.x), dt, false, now))
            return;
        rest(a, goal.pose, now);
        // Once balu stands at its place and the scene is over a second old, a heart rises above
        // nelo. The flag is set before the search, so this happens at most once a scene, even if
        // nelo is not visible then.
        if (scene_->kind == StageScene::Kind::welcome && a.pet.id == "balu" && !welcomeHeart_ &&
            now - sceneStart_ > 1) {
            welcomeHeart_ = true;
            for (const auto& o : actors_)
                if (o.visible && isNelo(o.pet)) {
                    addHeart(o.x, g.floorY, g.unit, now);
                    break;
                }
        }
        return;
    case GK::pace:
        if (now < a.restUntil) {
            rest(a, AnimKind::lookAround, now);
            return;
        }
        // Even legs head for goal.b and odd ones for goal.x. Arrival flips the leg and starts a
        // pause of 1.3 seconds.
        if (walk(a, g.x(a.leg % 2 == 0 ? goal.b : goal.x), dt, false, now)) {
            a.leg += 1;
            a.restUntil = now + 1.3;
            rest(a, AnimKind::lookAround, now);
        }
        return;
    case GK::trip:
        // Leg 0 walks to the spot and waits there, leg 1 walks out through the flap. A restUntil
        // of 0 means the wait has not begun, so it is put back to 0 before leaving for the next
        // round to wait again.
        if (a.leg == 0) {
            if (!walk(a, g.x(goal.x), dt, false, now))
                return;
            rest(a, AnimKind::idle, now);
            if (a.restUntil == 0) {
                a.restUntil = now + 2;
            } else if (now >= a.restUntil) {
                a.leg = 1;
                a.restUntil = 0;
            }
        } else if (walk(a, g.flapX, dt, false, now)) {
            // Opens the flap, starts the paw's hop between the devices and hides the pet. Leg 0
            // makes it walk to its spot again once enter lets it back in.
            lastPass_ = flapOpened_ = now;
            a.visible = false;
            a.outSince = now;
            travelOut_ = now;
            a.leg = 0;
        }
        return;
    case GK::roam:
        if (now < a.restUntil)
            return;
        if (!a.target)
            a.target = roamTarget(a, g);
        // The target is cleared on arrival so that a new one is drawn after the rest. The pose is
        // chosen once here and holds through the rest, unless a tap changes it.
        if (walk(a, *a.target, dt, false, now)) {
            a.target.reset();
            if (a.pet.isDog())
                rest(a, dogActs[std::size_t(random_.integer(0, dogActs.size() - 1))], now);
            else
                rest(a, catActs[std::size_t(random_.integer(0, catActs.size() - 1))], now);
            a.restUntil = now + random_.rnd(2.5, 6);
        }
        return;
    case GK::leave:
        if (!walk(a, g.flapX, dt, true, now))
            return;
        // Pets that reach the flap together go out one at a time, the others idling in front of
        // it. Three arriving at once leave at about 0, 0.45 and 0.9 seconds.
        if (now - lastPass_ > leaveGap) {
            lastPass_ = flapOpened_ = now;
            a.visible = false;
            a.outSince = now;
        } else {
            rest(a, AnimKind::idle, now);
        }
        return;
    }
}

void StageModel::step(const std::vector<StagePet>& pets, const StageScene& scene, double now, Size size,
                      double unit, bool first) {
    // The first step moves nobody, and neither does a clock that runs backwards. After a long
    // pause the cap of 0.1 s keeps pets from leaping across the stage.
    const double dt = last_ ? clampInto(now - *last_, 0, 0.1) : 0;
    last_ = now;
    unit_ = unit;
    const auto g = Geometry::of(size, unit);

    if (!scene_ || *scene_ != scene) {
        // Compares with the old scene, so it has to come before the assignment below. Only waiting
        // pets that turn happy cheer; entering the waiting scene already happy does not count.
        const bool cheer = scene_ && scene_->kind == StageScene::Kind::waiting && !scene_->happy &&
                           scene.kind == StageScene::Kind::waiting && scene.happy;
        scene_ = scene;
        sceneStart_ = now;
        welcomeHeart_ = false;
        for (auto& a : actors_) {
            a.leg = 0;
            a.target.reset();
            a.restUntil = 0;
            if (cheer && a.visible) {
                a.happyUntil = now + 1.4;
                addHeart(a.x, g.floorY, unit, now);
            }
        }
    }

    // Actors are matched by id alone. Two pets with the same id share one actor, and an actor
    // keeps the sprites it got when it was made.
    for (const auto& pet : pets)
        if (std::none_of(actors_.begin(), actors_.end(),
                         [&](const Actor& a) { return a.pet.id == pet.id; })) {
            Actor a;
            a.pet = pet;
            a.sprites = spritesFor_ ? spritesFor_(pet) : pet.sprites();
            actors_.push_back(std::move(a));
        }

    auto indexOf = [&](const std::string& id) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < pets.size(); ++i)
            if (pets[i].id == id)
                return i;
        return std::nullopt;
    };
    for (auto& a : actors_) {
        auto index = indexOf(a.pet.id);
        // A pet no longer in the list gets the leave goal, so it runs out through the flap instead
        // of vanishing.
        Goal goal = index ? goalFor(pets[*index], *index, pets.size(), scene) : Goal{Goal::Kind::leave};
        if (!a.visible) {
            if (goal.kind == Goal::Kind::leave || !enter(a, goal, first, g, now))
                continue;
        }
        act(a, goal, g, now, dt);
    }

    // Only hidden actors whose pet is gone are dropped. One that waits to come in, or went out but
    // is still listed, stays and can return.
    std::erase_if(actors_, [&](const Actor& a) { return !a.visible && !indexOf(a.pet.id); });
    std::erase_if(hearts_, [&](const Heart& h) { return now - h.start > 1; });
    if (scene.kind != StageScene::Kind::travel)
        travelOut_.reset();
}

void StageModel::frame(const std::vector<StagePet>& pets, const StageScene& scene, double now, Size size,
                       double unit, double warmUp) {
    if (!last_ && warmUp > 0) {
        double t = now - warmUp;
        step(pets, scene, t, size, unit, true);
        // Steps of 1/30 s stay below the cap in step, so no walking distance is lost; 4 seconds
        // take about 120 of them. The last may pass now slightly, and the step below then moves
        // nobody.
        while (now > t) {
            t += 1.0 / 30;
            step(pets, scene, t, size, unit, false);
        }
    }
    step(pets, scene, now, size, unit, !last_);
}

void StageModel::drawFloor(StageSurface& surface, Size size) {
    const double floorY = std::round(size.height * 0.64);
    surface.fillRect({0, floorY - 4, size.width, size.height - floorY + 4}, StageColor::floor);
    surface.fillRect({0, floorY - 4, size.width, 3}, StageColor::floorEdge);
}

void StageModel::drawDevices(StageSurface& surface, Size size, double now) const {
    const double floorY = std::round(size.height * 0.64);
    const double base = (size.height - floorY) * 0.5 + floorY + 8;
    const double c = size.width * 0.5 - 80;
    surface.symbol("iphone", {c - 11, base - 17, 22, 34}, StageColor::device);
    surface.symbol("laptopcomputer", {c + 60, base - 15, 40, 30}, StageColor::device);
    surface.symbol("display", {c + 140, base - 15, 40, 30}, StageColor::device);
    double px = c, hop = 0;
    // The paw glides from the first device to the second in 0.6 seconds, 22 points up at half way,
    // and stays there while nelo is out. When nelo is visible again it is back on the first.
    const bool neloOut = std::any_of(actors_.begin(), actors_.end(),
                                     [](const Actor& a) { return isNelo(a.pet) && !a.visible; });
    if (travelOut_ && neloOut) {
        double k = std::min((now - *travelOut_) / 0.6, 1.0);
        px = c + 80 * k;
        hop = std::sin(k * std::numbers::pi) * 22;
    }
    surface.symbol("pawprint.fill", {px - 8, base - 40 - hop, 16, 16}, StageColor::paw);
}

void StageModel::draw(StageSurface& surface, Size size, double unit) const {
    const double t = last_.value_or(0);
    const auto g = Geometry::of(size, unit);
    drawFloor(surface, size);
    if (scene_ && scene_->kind == StageScene::Kind::travel)
        drawDevices(surface, size, t);

    std::vector<const Actor*> shown;
    for (const auto& a : actors_)
        if (a.visible)
            shown.push_back(&a);
    std::stable_sort(shown.begin(), shown.end(), [](const Actor* a, const Actor* b) { return a->x < b->x; });
    // All shadows go down before the first pet, so no shadow falls on a neighbour's picture.
    for (const Actor* a : shown)
        surface.fillEllipse({a->x - 10 * unit, g.floorY - 5, 20 * unit, 7}, StageColor::shadow, 0.13);
    for (const Actor* a : shown) {
        if (!a->sprites)
            continue;
        const auto& anim = (*a->sprites)[a->kind];
        if (anim.frames.empty())
            continue;
        const auto& frame = anim.frames[std::size_t(anim.frameIndex(t - a->kindStart))];
        const auto picture = frame->image(a->facingRight);
        if (picture)
            surface.image(*picture, {std::round(a->x - 16 * unit), std::round(g.floorY - 32 * unit),
                                     32 * unit, 32 * unit});
    }

    const auto& art = flapArt();
    // The art is asked for by the swing time still left: the full swing as the flap opens, and 0,
    // the shut door, once it has run out.
    if (auto door = art.frame(std::max(art.swingTime() - (t - flapOpened_), 0.0)))
        surface.image(*door, g.flap());

    for (const auto& h : hearts_) {
        // A heart rises 40 points a second and fades evenly: after half a second it is 20 points
        // up at opacity 0.5.
        const double age = t - h.start;
        const double opacity = std::max(1 - age, 0.0);
        if (opacity <= 0)
            continue;
        for (std::size_t row = 0; row < heartRows.size(); ++row)
            for (std::size_t col = 0; col < heartRows[row].size(); ++col)
                if (heartRows[row][col] == 'X')
                    surface.fillRect({h.x - 3.5 * unit + double(col) * unit,
                                      h.y - 3 * unit - 40 * age + double(row) * unit, unit, unit},
                                     StageColor::heart, opacity);
    }
}

void StageModel::drawStill(const std::vector<StagePet>& pets, const StageScene& scene, StageSurface& surface,
                           Size size, double unit) {
    using GK = Goal::Kind;
    const auto g = Geometry::of(size, unit);
    drawFloor(surface, size);
    // Stored so that showsSign also works when the stage is only drawn still.
    scene_ = scene;
    if (scene.kind != StageScene::Kind::leaving) {
        if (scene.kind == StageScene::Kind::travel)
            drawDevices(surface, size, 0);
        const std::size_t n = pets.size();
        for (std::size_t i = 0; i < n; ++i) {
            Goal goal = goalFor(pets[i], i, n, scene);
            double f = goal.x;
            // Roaming and leaving goals carry no position, and x would put every pet at the left
            // end. They are spread evenly instead, three at 0, 0.5 and 1.
            if (goal.kind == GK::roam || goal.kind == GK::leave)
                f = n < 2 ? 0.5 : double(i) / double(n - 1);
            const double x = g.x(f);
            const AnimKind pose = goal.kind == GK::stand ? goal.pose : AnimKind::idle;
            surface.fillEllipse({x - 10 * unit, g.floorY - 5, 20 * unit, 7}, StageColor::shadow, 0.13);
            auto sprites = spritesFor_ ? spritesFor_(pets[i]) : pets[i].sprites();
            if (!sprites)
                continue;
            const auto& anim = (*sprites)[pose];
            if (anim.frames.empty() || !anim.frames.front())
                continue;
            if (auto picture = anim.frames.front()->image(false))
                surface.image(*picture, {std::round(x - 16 * unit), std::round(g.floorY - 32 * unit),
                                         32 * unit, 32 * unit});
        }
    }
    if (auto door = flapArt().image(0))
        surface.image(*door, g.flap());
}

void StageModel::tap(Point at, double unit, Size size) {
    if (!last_)
        return;
    const double t = *last_;
    const auto g = Geometry::of(size, unit);
    Actor* nearest = nullptr;
    double distance = std::numeric_limits<double>::infinity();
    for (auto& a : actors_)
        if (a.visible && std::fabs(a.x - at.x) < distance) {
            distance = std::fabs(a.x - at.x);
            nearest = &a;
        }
    // The hit area is 14 art pixels to each side and 32 up from the floor, plus 8 points below it.
    // At unit 2 with the floor at 128 that is under 28 points sideways and y between 64 and 136.
    if (!nearest || !(distance < 14 * unit) || !(at.y > g.floorY - 32 * unit && at.y < g.floorY + 8))
        return;
    nearest->happyUntil = t + 1.3;
    // Keeps a roaming or pacing pet in place while it is happy. One still walking to a standing
    // place goes on, and is happy there if it arrives in time.
    nearest->restUntil = std::max(nearest->restUntil, nearest->happyUntil);
    setKind(*nearest, AnimKind::happy, t);
    addHeart(nearest->x, g.floorY, unit, t);
    if (!clicked_) {
        clicked_ = true;
        clickedChanged.emit();
    }
    std::string line = "onboarding stage: " + nearest->pet.id + " clicked";
    if (note_)
        note_(line);
    else
        EventLog::note(line);
}

} // namespace px
