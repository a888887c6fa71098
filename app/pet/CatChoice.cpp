// What a pet does when its plan has run out: the urgent things first, then an activity drawn by
// weight from what suits its mood, needs, personality, the hour and the settings.
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace px {

namespace {

// The hour-of-day factor, whole hours 0 to 23.
constexpr double nightTable[24] = {2.2, 2.2, 2.2, 2.2, 2.2, 2.2, 0.75, 1.0,  1.0,  1.0, 1.0, 1.0,
                                   1.0, 1.3, 1.3, 1.3, 1.0, 1.0, 1.0,  0.75, 0.75, 1.0, 1.0, 2.2};

// The step as the event log writes it: its case name and, where it has one, its payload in
// parentheses cut to 14 characters.
std::string logText(const Step& s) {
    // Relies on step::toString writing a payload as "name(payload)". Text without an opening
    // parenthesis, or not ending in a closing one, is returned whole.
    std::string text = step::toString(s);
    auto open = text.find('(');
    if (open == std::string::npos || text.back() != ')')
        return text;
    // The 2 takes off both parentheses: for a 9-character "pose(abc)" with the opening one at 4,
    // the payload is 9 - 4 - 2 = 3 characters long.
    std::string payload = text.substr(open + 1, text.size() - open - 2);
    return text.substr(0, open) + "(" + payload.substr(0, 14) + ")";
}

} // namespace

// Looks the hour up by its whole part, so 23.9 reads entry 23. A value that is not finite or lies
// outside the table gives the neutral 1; this has to be settled before the cast to int, which is
// undefined for such values.
double Cat::nightFactor(double hour) {
    if (!std::isfinite(hour))
        return 1;
    double whole = std::trunc(hour);
    if (whole < 0 || whole > 23)
        return 1;
    return nightTable[int(whole)];
}

// A weighted draw that uses up the caller's list. Each pass either returns a plan or removes one
// option, so the loop ends after at most as many passes as there are options. Builders run only
// for the options drawn, and an empty plan counts as a failure just like none.
std::optional<Plan> Cat::pick(std::vector<Option>& options, Random& random) {
    while (!options.empty()) {
        double total = 0;
        for (const auto& o : options)
            total += o.weight;
        // Written as a negation so that a total that is not a number also ends the draw.
        if (!(total > 0))
            return std::nullopt;
        // Walks r down through the weights. With weights 14, 1 and 0.8 the total is 15.8; a draw
        // of 0.9 gives r = 14.22, which passes the first option, leaves 0.22 and lands on the
        // second.
        double r = random.unit() * total;
        std::size_t chosen = options.size() - 1; // past the end by rounding: the last one
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (r < options[i].weight) {
                chosen = i;
                break;
            }
            r -= options[i].weight;
        }
        std::optional<Plan> plan = options[chosen].build();
        if (plan && !plan->empty())
            return plan;
        options.erase(options.begin() + std::ptrdiff_t(chosen));
    }
    return std::nullopt;
}

// The order of the checks is the priority, since the first one that gives a plan returns. Outside
// hanging, a platform and the floor the pet only idles for a second, and the flags tested below
// stay set until it decides on solid ground.
Plan Cat::decide() {
    switch (support.kind) {
    case Support::Kind::hang:
        return hangPlan();
    case Support::Kind::platform:
    case Support::Kind::floor:
        break;
    default:
        return {step::Pose{AnimKind::idle, 1}};
    }

    if (scaredFrom) {
        double x = *scaredFrom;
        // Cleared before planning so that one fright gives one plan; the place is copied first
        // because the reset empties the optional.
        scaredFrom.reset();
        return scaredPlan(x);
    }
    if (fleeing) {
        fleeing = false;
        // A pet that flees must not go on to the calm plan for a pet just put down, so both flags
        // are used up here.
        justDropped = false;
        return fleePlan();
    }
    if (justDropped) {
        justDropped = false;
        return afterDropPlan();
    }
    if (ctx_.items.laserOn() && !ignoresLaser)
        return {step::ChaseLaser{}};
    // After ten fruitless searches in a row treats no longer come first, and the pet falls through
    // to the rest of its choices. Refused treats are passed along so that they do not count as
    // available.
    if (seekAttempts <= 9 && !ctx_.items.availableTreats(id, skipTreats).empty())
        return {step::SeekTreat{}};

    const SettingsValues& settings = ctx_.settings.values();
    auto& random = ctx_.random;
    const double hour = ctx_.monitors.hour();
    const std::string day = ctx_.monitors.dayKey();
    const PropKind ownBowl = isDog ? PropKind::dogBowl : PropKind::bowl;

    // The first decision of a morning is spent on the bowl check, whatever comes of it.
    if (hour >= 5.5 && hour < 11 && morningDone != day) {
        // Marked before the tests below, so a missing bowl or a failed draw also uses up this
        // day's visit.
        morningDone = day;
        // Neither the pet's hunger nor the bowl's level matters here, only that the bowl stands
        // there and the hunger setting is on.
        if (ctx_.items.prop(ownBowl) && settings.hunger && random.unit() < 0.8) {
            note(" morning bowl check");
            return {step::Once{AnimKind::stretch}, step::Once{AnimKind::yawn}, step::SeekProp{ownBowl}};
        }
    }
    // A tired pet, or one kept quiet by a call, may still get its crazies later in the night.
    if (hour >= 2.5 && hour < 4 && crazyDone != day) {
        bool quiet = settings.quietInCalls && ctx_.monitors.inCall();
        if (!quiet && energy > 0.25) {
            // The night is used up only once the pet is fit for it. From then on a failed 0.6 draw
            // or a missing plan ends it too, so there is one try per night.
            crazyDone = day;
            if (random.unit() < 0.6)
                if (auto p = crazyPlan()) {
                    note(" 3am crazies");
                    return *p;
                }
        }
    }
    // The attempt counter is shared with bowl and fountain trips, so eight failed trips of
    // whatever kind block this one too. Even a pet in need goes on to other activities in 15% of
    // its decisions.
    if (!isDog && settings.litterBox && bladder >= 0.8 && ctx_.items.prop(PropKind::litter) &&
        propAttempts <= 7 && clock >= litterSnubUntil && random.unit() < 0.85)
        return {step::SeekProp{PropKind::litter}};
    // Asked on each decision that gets this far and not only when the bladder is full, because a
    // call that finds no need also ends a dog's wait at the flap.
    if (auto p = mustGoOutPlan(); p && !p->empty())
        return *p;

    std::vector<Option> list = options();
    // The idle pose keeps the promise that a plan is never empty, even when each option failed to
    // build.
    Plan plan = pick(list, random).value_or(Plan{step::Pose{AnimKind::idle, 3}});
    std::string line = support.kind == Support::Kind::platform ? " high does " : " low does ";
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (i)
            line += ',';
        line += logText(plan[i]);
    }
    // Only drawn activities reach this line; the urgent plans above have returned before it.
    note(line);
    return plan;
}

// Weights are products of mood, personality and the shared factors set up first. The builders
// capture this pet and mostly draw their random durations when run, so the list is meant to be
// used at once, while the state it was weighed from still holds.
std::vector<Cat::Option> Cat::options() {
    const SettingsValues& st = ctx_.settings.values();
    const Personality& pers = profile.personality;
    auto& random = ctx_.random;
    const PetItems& items = ctx_.items;
    const double s = scale(), body = 26 * s;

    std::vector<Option> out;
    out.reserve(40);
    auto add = [&](std::string_view name, double weight, std::function<std::optional<Plan>()> build) {
        // This is what makes a factor of 0 remove an activity altogether; a weight that is not a
        // number fails the test as well.
        if (weight > 0.0001)
            out.push_back({name, weight, std::move(build)});
    };
    // Wraps a ready plan as a builder. It returns a copy, so the stored plan stays intact.
    auto plan = [](Plan p) { return [p = std::move(p)]() -> std::optional<Plan> { return p; }; };

    const double calm = 1 - energy;
    const bool quiet = st.quietInCalls && ctx_.monitors.inCall();
    // In a call with the quiet setting on, R triples resting while A, at 0, removes the lively
    // activities that carry it.
    const double R = quiet ? 3 : 1;
    const double A = quiet ? 0 : 1;
    // N multiplies the nap and divides walking, zoomies, hanging and touring, so one number shifts
    // the whole balance between sleep and movement.
    const double N = st.nightSleep ? nightFactor(ctx_.monitors.hour()) : 1;
    // Low power mode counts without a setting and wins over the battery case, which needs the
    // saving setting. Like N, P favours the nap over movement.
    const double P = ctx_.monitors.lowPower() ? 2.2 : ctx_.monitors.onBattery() && st.saveBattery ? 1.4 : 1;
    const bool high = support.kind == Support::Kind::platform;
    const bool layered = high && zMode.kind == ZMode::Kind::on;
    const double S = layered ? 1.2 + pers.shyness : 1;
    const bool canClimb = !isDog && st.allowClimbing;
    // u is the stronger of the two pressing needs, or 0 while both are below 0.7 or switched off.
    double u = st.hunger && hunger >= 0.7 ? hunger : 0;
    if (st.fountain && thirst >= 0.7)
        u = std::max(u, thirst);
    // Damps the nap of a needy pet: a need of 0.7 gives 0.48 and 0.9 gives 0.16, with a floor of
    // 0.15 so that it can still fall asleep.
    const double D = u > 0 ? std::max((1 - u) * 1.6, 0.15) : 1;
    const std::string& force = ctx_.environment.force;
    // Makes the activity named by the environment 60 times as likely. It is a factor, so it cannot
    // bring back a weight that is already 0. "slide" also boosts climbing and jumping, because a
    // pet on the floor has to reach a top before it can slide.
    auto F = [&](std::initializer_list<std::string_view> words) {
        for (auto w : words)
            if (force == w)
                return 60.0;
        return 1.0;
    };

    // ---- food and water
    const PropKind ownBowl = isDog ? PropKind::dogBowl : PropKind::bowl;
    const bool hasBowl = items.prop(ownBowl).has_value();
    const bool filled = items.bowlLevel(ownBowl) > 0.001;
    // Three cases share one step: a filled bowl from 0.55 hunger up, an empty one only from 0.7
    // and with less weight, and a rare nibble between 0.3 and 0.55. At 0.6 with an empty bowl
    // nothing is added.
    if (hasBowl && st.hunger && propAttempts <= 7 && clock >= bowlSnubUntil) {
        Plan eat{step::SeekProp{ownBowl}};
        if (hunger >= 0.55 && filled)
            add("eat", 14, plan(eat));
        else if (!filled && hunger >= 0.7)
            add("eat", 4, plan(eat));
        else if (hunger > 0.3 && hunger < 0.55 && filled)
            add("nibble", 0.6, plan(eat));
    }
    const bool hasFountain = items.prop(PropKind::fountain).has_value();
    const bool fountainOn = hasFountain && items.fountainOn();
    if (hasFountain && propAttempts <= 7) {
        Plan drink{step::SeekProp{PropKind::fountain}};
        if (thirst >= 0.55 && fountainOn)
            add("drink", 14, plan(drink));
        else if (!fountainOn && st.fountain && thirst >= 0.7)
            add("drink", 4, plan(drink));
        else if (fountainOn && thirst > 0.25 && thirst < 0.55)
            add("sip", 0.7, plan(drink));
    }

    // ---- rest; the nap is made now, so that it can start near the pointer
    Plan nap;
    if (random.unit() < 0.4)
        nap.push_back(step::Pose{AnimKind::knead, uniform(2, 4.5)});
    // With a sleepiness of 0.5 the factor is 1.1, so the nap lasts 33 to 121 seconds.
    nap.push_back(step::Pose{AnimKind::sleep, (0.6 + pers.sleepiness) * uniform(30, 110)});
    if (affection > 0.6 && random.unit() < 0.35 && support.onGround()) {
        Point m = ctx_.pointer.location;
        const World& world = ctx_.world;
        // Screens are compared by frame; with the pointer on another screen the pet naps where it
        // is.
        if (world.screenFor(m).frame == world.screenFor(pos).frame) {
            XRange r = walkRange();
            double x = clampInto(m.x + body * uniform(-1.2, 1.2), r.lo, r.hi);
            // A move of a body length or less is not worth a walk. The walk goes in front so that
            // any kneading happens at the new place.
            if (std::fabs(x - pos.x) > body)
                nap.insert(nap.begin(), step::Walk{x, false});
        }
    }
    // The 0.25 leaves even a fully rested pet a small chance of a nap. With energy 0.2 and
    // sleepiness 0.5 on the floor the base is 2.8 * 0.8 * 0.8 + 0.25 = 2.04, and a night factor of
    // 2.2 lifts it to about 4.5.
    add("nap", (2.8 * calm * (0.3 + pers.sleepiness) + 0.25) * N * P * (high ? 1.5 : 1) * D * R * S,
        plan(nap));
    add("loaf", (0.6 * pers.sleepiness + 1) * (high ? 1.3 : 1) * R * S, [this]() -> std::optional<Plan> {
        auto& rnd = ctx_.random;
        Plan p;
        if (rnd.unit() < 0.3)
            p.push_back(step::Pose{AnimKind::knead, uniform(2, 4)});
        p.push_back(step::Pose{AnimKind::loaf, uniform(6, 20)});
        return p;
    });
    add("sit", 1, [this]() -> std::optional<Plan> {
        return Plan{step::Pose{AnimKind::idle, uniform(3, 8)}};
    });
    if (isDog)
        add("pant", 0.6 * energy + 0.5, [this]() -> std::optional<Plan> {
            return Plan{step::Pose{AnimKind::pant, uniform(2.5, 5)}};
        });
    add("look around", 0.7 * (pers.curiosity + 0.5), [this]() -> std::optional<Plan> {
        return Plan{step::Pose{AnimKind::lookAround, uniform(4, 7)}};
    });
    add("sniff", 0.45 * (pers.curiosity + 0.5), [this]() -> std::optional<Plan> {
        double sniff = uniform(1, 2.2);
        return Plan{step::Sniff{sniff}, step::Pose{AnimKind::idle, uniform(1, 2.5)}};
    });
    add("wander and sniff", 0.3 * (pers.curiosity + 0.5), [this]() -> std::optional<Plan> {
        auto p = walkSomewhere();
        if (!p)
            return std::nullopt;
        p->push_back(step::Sniff{uniform(0.8, 1.6)});
        return p;
    });
    add("groom", 0.8, [this]() -> std::optional<Plan> {
        return Plan{step::Pose{AnimKind::groom, uniform(3, 7)}};
    });
    add("groom a leg", 0.55, [this]() -> std::optional<Plan> {
        double leg = uniform(3, 6);
        return Plan{step::Pose{AnimKind::groomLeg, leg}, step::Pose{AnimKind::groom, uniform(1.5, 3)}};
    });
    add("yawn", 0.4 * calm + 0.15, plan({step::Once{AnimKind::yawn}}));
    add("stretch", 0.25, plan({step::Once{AnimKind::stretch}}));
    add("arch", 0.12, plan({step::Once{AnimKind::stretch}, step::Once{AnimKind::arch}}));
    add("roll", 0.2 * (0.4 + pers.sociability) * energy, [this]() -> std::optional<Plan> {
        double roll = uniform(2, 4);
        return Plan{step::Pose{AnimKind::roll, roll}, step::Pose{AnimKind::idle, uniform(1, 2)}};
    });

    // ---- moving about
    add("walk", (1.8 * energy * pers.activity + 0.5) / (P * N), [this] { return walkSomewhere(); });
    // Squaring the energy keeps this to lively pets: energy 0.9 weighs nine times as much as 0.3.
    add("zoomies", energy * energy * pers.activity * 0.9 / (P * N) * A, [this] { return zoomies(); });
    // The fixed 40 gets a dog down from a top almost at once, while a cat's wish grows with its
    // stay: 0.5 on arrival, 2 after a minute.
    if (high)
        add("jump down", isDog ? 40 : timeOnSupport / 40 + 0.5, [this] { return jumpDownPlan(); });
    // The time term carries no A, so a pet on a layered top can still come out during a call, only
    // less eagerly.
    if (layered)
        add("come out",
            timeOnSupport / 90 +
                (energy + 0.4) * (pers.curiosity + 0.6 + 0.6 * pers.sociability + affection) * A,
            [this] { return comeOutPlan(); });
    if (canClimb) {
        add("climb", energy * pers.curiosity * 1.6 * F({"climb", "slide"}),
            [this] { return climbPlan(std::nullopt); });
        add("jump", energy * pers.curiosity * 1.2 * F({"jump", "slide"}),
            [this] { return jumpToPlatformPlan(); });
        if (high) {
            // Uses the same builder as "jump" but does not depend on curiosity, so a pet already
            // on a top moves between tops more readily than one on the floor.
            add("hop", (energy + 0.4) * (1.6 * pers.activity + 1.2) * A * F({"hop"}),
                [this] { return jumpToPlatformPlan(); });
            add("slide", (timeOnSupport / 120 + 0.2) * F({"slide"}), [this] { return slideDownPlan(); });
        }
        add("hang",
            (energy + 0.3) * (0.4 + pers.curiosity) * (pers.activity + 0.3) * 2.2 / (P * N) * A * F({"hang"}),
            [this] { return grabPlan(); });
        add("tour",
            (energy + 0.3) * (0.4 + pers.activity) * (pers.curiosity + 0.5) * 1.8 / (P * N) * A * F({"tour"}),
            [this] { return tourPlan(); });
    }
    if (!isDog && st.allowHiding)
        add("hide", 1.3 * pers.shyness * F({"hide"}), [this] { return hidePlan(std::nullopt); });
    if (st.chaseMouse)
        add("chase", (energy + 0.3) * pers.curiosity * 0.9 * A * F({"chase"}),
            [this] { return chasePlan(); });

    // ---- places
    if (auto x = items.sunSpot(id))
        add("sun", (2.6 * calm * (0.3 + pers.sleepiness) + 0.6) * R * (N > 1.5 ? 0.4 : 1) * F({"sun"}),
            [this, x = *x] { return sunPlan(x); });
    const auto active = ctx_.world.activeWindowID;
    // Left out when the pet already sits on the active window. The id is captured by value, so the
    // visit keeps its target if another window becomes active.
    if (canClimb && active && !(high && support.windowID == *active))
        add("window", (energy + 0.5) * (0.4 + pers.curiosity) * 0.3 * A * F({"window"}),
            [this, w = *active] { return windowSitPlan(w, std::nullopt, 0); });
    add("visit", affection * affection * 1.4 * A, [this] { return visitPlan(); });

    // ---- toys
    if (!isDog)
        if (auto box = items.toy(ToyKind::box); box && box->rests() && box->occupants <= 1)
            add("box", R * (0.8 * pers.curiosity + 0.9 + (box->occupants == 1 ? 0.6 : 0)) * F({"box"}),
                plan({step::SeekBox{}}));
    // Only yarn at rest on the pet's own ground and less than 1200 points away counts, since the
    // plan is just a crouch and a chase, with no route to other ground.
    if (auto yarn = items.toy(ToyKind::yarn); yarn && yarn->rests() &&
                                              onSameGround(yarn->support, yarn->pos) &&
                                              std::fabs(yarn->pos.x - pos.x) < 1200)
        add("yarn", (pers.activity + 0.4) * energy * 1.1 * A * F({"yarn"}), [this]() -> std::optional<Plan> {
            double crouch = uniform(0.4, 1);
            return Plan{step::Pose{AnimKind::crouch, crouch}, step::ChaseYarn{uniform(12, 25)}};
        });
    if (!isDog)
        if (auto cup = items.toy(ToyKind::cup);
            cup && cup->support.kind == Support::Kind::platform && !cup->tipped)
            add("cup", (1.6 * pers.curiosity + 0.6) * A * F({"cup"}), plan({step::SeekCup{}}));

    // ---- the others
    add("cuddle", 0.9 * pers.sociability * F({"social"}), [this] { return cuddlePlan(); });
    // Cuddling, added above, is not bound by this condition; play, teasing and fights need the
    // setting and no quiet call.
    if (st.catsInteract && !quiet) {
        add("play", (0.4 + pers.sociability) * energy * 0.7 * F({"play"}), [this] { return playPlan(); });
        if (!isDog) {
            add("tease", pers.curiosity * energy * 0.4 * F({"tease"}), [this] { return teasePlan(); });
            add("fight", (1.3 - pers.sociability) * 0.12 * F({"fight"}), [this] { return fightPlan(); });
        }
    }
    // Begging needs a bowl that is missing or empty. The weight runs from 5 at 0.7 hunger to 12.5
    // at 1, above the 4 for a walk to the empty bowl.
    if (st.hunger && hunger >= 0.7 && (!hasBowl || !filled))
        add("beg", ((hunger - 0.7) * 25 + 5) * A * F({"beg"}), [this] { return begPlan(); });
    // A pet both hungry and thirsty may get two entries named "beg"; their chances add up, and if
    // one fails to build the other stays in the draw.
    if (st.fountain && thirst >= 0.7 && (!hasFountain || !fountainOn))
        add("beg", ((thirst - 0.7) * 20 + 4) * A * F({"beg"}), [this] { return begPlan(); });
    return out;
}

} // namespace px
