/*
 * Drives the desktop pets from the frame loop for automated tests. The timed script is parsed once
 * into a queue, and testAt takes due entries off its front and hands them to perform, which acts
 * on the roster directly or passes the name on to callExternal. The fixed scenarios run beside it
 * on a clock of their own, which they share, and each keeps a flag or stage so that it does not
 * repeat. Both clocks use zero for "not started" and begin with a frame that has something to do,
 * so their times count from there and not from program start.
 */
#include "app/automation/TestScenarios.h"

#include "app/roster/CatManager.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "kit/core/Numbers.h"
#include "kit/core/TextPieces.h"
#include "kit/props/DogCommand.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace px {

namespace {

// The time of a script entry: the whole text as a number in the C locale, with an optional sign,
// decimal or hexadecimal digits, an exponent, or an infinity or NaN; any blank or other character,
// or a value beyond a double's range, makes it no number.
std::optional<double> scriptTime(std::string_view text) {
    // The sign is taken off here because from_chars accepts no leading plus; it is put back at the
    // end, so "-0x1F" gives -31.
    bool negative = false;
    std::string_view rest = text;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // from_chars would take a second sign itself
    if (rest.empty() || rest.front() == '+' || rest.front() == '-')
        return std::nullopt;
    auto format = std::chars_format::general;
    // from_chars does not know the "0x" prefix, so it is cut off and the hex format chosen
    // instead. A bare "0x" is too short for this branch; it is then read as "0" with an "x" left
    // over and refused.
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        format = std::chars_format::hex;
        rest.remove_prefix(2);
        if (rest.front() == '+' || rest.front() == '-')
            return std::nullopt;
    }
    double v = 0;
    // A valid number followed by something else also fails: "5s" stops at the "s", so the end
    // pointer falls short of the text's end.
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v, format);
    if (ec != std::errc() || end != rest.data() + rest.size())
        return std::nullopt;
    return negative ? -v : v;
}

// Drops the fraction, so that coordinates stand in the event lines as whole numbers.
std::string wholeText(double v) {
    return std::to_string(truncatedInt(v));
}

// The platform of `p`'s segments that is widest; the first wins a tie.
std::optional<XRange> widestSegment(const Platform& p) {
    std::optional<XRange> best;
    for (const XRange& s : p.segments)
        if (!best || s.length() > best->length())
            best = s;
    return best;
}

} // namespace

TestScenarios::TestScenarios(Collaborators c) : c_(std::move(c)) {}

std::deque<TestScenarios::Entry> TestScenarios::parse(std::string_view text) {
    std::deque<Entry> out;
    for (std::string_view piece : nonEmptyPieces(text, ',')) {
        // Empty pieces are skipped before counting, so "3::pet" still gives two parts, while
        // "3:pet:x" gives three and is dropped.
        auto parts = nonEmptyPieces(piece, ':');
        if (parts.size() != 2)
            continue;
        if (auto time = scriptTime(parts[0]))
            out.push_back({*time, std::string(parts[1])});
    }
    return out;
}

// ---------------------------------------------------------------- the timed script

void TestScenarios::testAt(double now) {
    // An unset variable becomes an empty script that is remembered as parsed, so later frames do
    // not search the environment again.
    if (!testActions_)
        testActions_ = parse(c_.env.value(scriptVariable).value_or(""));
    if (testActions_->empty())
        return;
    // Entry times count from the first frame that finds entries: with a start at 100, an entry
    // "3:pet" is due once now reaches 103.
    if (testStart_ == 0)
        testStart_ = now;
    // NaN and an infinite time are never due, and hold back every entry after them.
    while (!testActions_->empty() && now - testStart_ >= testActions_->front().time) {
        // The entry leaves the queue before it runs, so it cannot be run a second time. Several
        // due entries run in the same frame.
        std::string action = std::move(testActions_->front().action);
        testActions_->pop_front();
        c_.roster.noteEvent("test action " + action);
        perform(action, now);
    }
}

// A function-local static, so other parts can add actions before any TestScenarios object exists.
TestScenarios::Actions& TestScenarios::programActions() {
    static Actions actions;
    return actions;
}

// The instance's own actions win over the program-wide ones of the same name. A name found in
// neither table, or one with an empty function, does nothing.
void TestScenarios::callExternal(std::string_view action) {
    auto it = c_.actions.find(action);
    if (it == c_.actions.end()) {
        it = programActions().find(action);
        if (it == programActions().end())
            return;
    }
    if (it->second)
        it->second();
}

// Names are tested in order: the ones handled here come first, then the dog commands, and what is
// left goes to callExternal. An external action that shares a name with an earlier branch is
// therefore not reached, unless that branch passes it on, as "quit" does.
void TestScenarios::perform(const std::string& action, double now) {
    CatManager& roster = c_.roster;
    if (action == "startle") {
        if (auto main = c_.world.mainScreen())
            roster.startle(main->visibleFrame.maxX() - 180);
    } else if (action == "greet") {
        roster.greet(3600);
    } else if (action == "pet") {
        if (!roster.cats().empty())
            roster.cats().front()->petted();
    } else if (action == "window") {
        roster.forceWindowVisit(now);
    } else if (action == "topwindow") {
        topWindow();
    } else if (action == "far" || action == "farleave") {
        farLeft(action == "farleave");
    } else if (action == "quit") {
        roster.noteEvent("test: quitting");
        callExternal(action);
    } else if (action == "out") {
        // Affects the first dog that is indoors. The bladder is filled before the plan is asked
        // for, and when there is no such plan the dog is interrupted with an empty one.
        for (Cat* pet : roster.pets())
            if (pet->isDog && !pet->isOutside) {
                pet->bladder = 0.85;
                pet->interrupt(pet->mustGoOutPlan().value_or(Plan{}));
                break;
            }
    } else if (action == "come") {
        come();
    } else if (auto command = dogCommand::fromString(action)) {
        for (Cat* pet : roster.pets())
            if (pet->isDog)
                pet->command(*command);
    } else if (action == "letOut") {
        // The search ends at the first pet waiting at the flap, even when that pet does not meet
        // the conditions for being let out.
        for (Cat* pet : roster.pets())
            if (pet->flapWaitSince) {
                if (pet->isDog && !pet->isOutside && !pet->leavingSince)
                    pet->stepOutBriefly(true);
                break;
            }
    } else if (action == "hideDogs" || action == "showDogs") {
        // The switch comes first and the roster is read afterwards, so the event line lists the
        // pets that the roster holds after the call.
        callExternal(action);
        std::string ids;
        for (const auto& pet : roster.cats())
            ids += (ids.empty() ? "" : ",") + pet->profile.id;
        roster.noteEvent("on the desktop: " + ids);
    } else {
        callExternal(action);
    }
}

// Puts the first indoor cat on the highest window, or holds it just below the menu bar when no
// window offers a place, and then checks how its own overlay window lies against that line.
void TestScenarios::topWindow() {
    CatManager& roster = c_.roster;
    Cat* pet = nullptr;
    for (Cat* c : roster.pets())
        if (!c->isDog && !c->isOutside) {
            pet = c;
            break;
        }
    if (!pet)
        return;
    auto main = c_.world.mainScreen();
    if (!main)
        return;
    const double line = main->visibleFrame.maxY();
    pet->wakeUp();
    pet->vel = {0, 0};

    // The dock is skipped. With y running upwards, the largest y is the highest edge.
    const Platform* highest = nullptr;
    for (const auto& [id, p] : c_.world.platforms)
        if (id != World::dockWindowID && (!highest || p.y > highest->y))
            highest = &p;
    std::optional<XRange> segment = highest ? widestSegment(*highest) : std::nullopt;
    if (segment) {
        // The pet stands at the middle of the widest segment: one from 100 to 500 puts it at x
        // 300. Position and support are set together, so that the pet rests on the edge it was
        // moved to.
        pet->pos = {(segment->lo + segment->hi) / 2, highest->y};
        pet->support = Support::platform(highest->windowID);
        pet->interrupt({step::Pose{AnimKind::loaf, 45}});
        roster.noteEvent("test: " + pet->profile.name + " put on window " + std::to_string(highest->windowID) +
                         ", edge y=" + wholeText(highest->y));
    } else {
        pet->pos = {main->frame.midX(), line - 70};
        pet->support = Support::held();
        roster.noteEvent("test: " + pet->profile.name + " held 70 pt below the menu bar, y=" +
                         wholeText(pet->pos.y));
    }

    // Two seconds later: where the pet's window ended up against the top of the work area, and a
    // pet still held drops. The pet is looked up again; it may be gone by then.
    c_.queue.after(topWindowCheckDelay, [&roster, id = pet->id, line] {
        Cat* p = roster.find(id);
        if (!p)
            return;
        Rect f = p->window().frame();
        roster.noteEvent("test: edge check " + p->profile.name + " feet y=" + wholeText(p->pos.y) +
                         " window bottom=" + wholeText(f.minY()) + " top=" + wholeText(f.maxY()) +
                         " menu bar bottom=" + wholeText(line) + " – " +
                         (f.maxY() > line ? "window reaches above the menu bar line, not pushed down"
                                          : "window is below the menu bar line"));
        if (p->support.kind == Support::Kind::held)
            p->support = Support::air();
    });
}

// Lines up all indoor pets at the left end of the floor of the screen each one is on.
void TestScenarios::farLeft(bool leave) {
    CatManager& roster = c_.roster;
    int i = 0;
    for (Cat* pet : roster.pets()) {
        if (pet->isOutside)
            continue;
        Screen screen = c_.world.screenFor(pet->pos);
        // The search starts one point inside the screen's left edge, at the pet's current height,
        // so this must be read before the pet is moved.
        double lo = c_.world.floorSegment({screen.frame.minX() + 1, pet->pos.y}).lo;
        pet->wakeUp();
        pet->vel = {0, 0};
        // The index counts only pets that were moved, so those outside leave no gap: with the
        // floor starting at 0 the pets stand at 50, 160, 270 and so on.
        pet->pos = {lo + 50 + 110.0 * i, c_.world.floorY(lo + 50, screen.frame.minY())};
        pet->support = Support::floor();
        pet->interrupt({step::Pose{i == 0 ? AnimKind::sleep : AnimKind::loaf, 120}});
        ++i;
    }
    roster.noteEvent("test: " + std::to_string(i) + " pets at the far left, flap x=" +
                     wholeText(roster.catFlap().x) + (leave ? "; sending them away" : ""));
    // Sent away only after they are placed and reported, so that their way out starts from the far
    // left.
    if (leave && c_.sendHereAway)
        c_.sendHereAway();
}

// Calls the indoor dogs to the pointer, leaving out those already on their way out.
void TestScenarios::come() {
    const double x = c_.roster.context().pointer.location.x;
    std::vector<Cat*> dogs;
    for (Cat* pet : c_.roster.pets())
        if (pet->isDog && !pet->isOutside && !pet->leavingSince)
            dogs.push_back(pet);
    // Nearest first, measured along x alone; dogs at equal distance keep their roster order.
    std::ranges::stable_sort(dogs, {}, [x](const Cat* d) { return std::fabs(d->pos.x - x); });
    // A lone dog gets -1 instead of a rank. With the pointer at 500 and dogs at 900 and 450, the
    // one at 450 gets 0 and the other 1.
    for (std::size_t i = 0; i < dogs.size(); ++i)
        dogs[i]->comeHere(dogs.size() == 1 ? -1 : int(i));
}

// ---------------------------------------------------------------- the fixed scenarios

void TestScenarios::startClock(double now) {
    // Shared by the fixed scenarios: the first one to run starts the clock and the others count
    // from the same moment.
    if (startTime_ == 0)
        startTime_ = now;
}

void TestScenarios::scenarios(double now) {
    // The environment is read at the first frame: every frame after it would otherwise search
    // it four times for switches that only tests set.
    if (!asked_)
        asked_ = Asked{c_.env.isSet("PX_TEST_FEED"), c_.env.isSet("PX_TEST_LASER"), c_.env.isSet("PX_TEST_AWAY"),
                       c_.env.value("PX_TEST_PERCH")};
    if (testFeedStage_ < 2 && asked_->feed)
        feed(now);
    if (!laserTested_ && asked_->laser) {
        startClock(now);
        if (now - startTime_ > 6) {
            // Marked as done before the callback is looked at, so a missing callback is not tried
            // again in every frame.
            laserTested_ = true;
            if (c_.startLaser)
                c_.startLaser();
        }
    }
    if (!awayTested_ && asked_->away) {
        startClock(now);
        if (now - startTime_ > 10) {
            awayTested_ = true;
            // a quarter of a minute: 15 s away
            if (c_.sendAway)
                c_.sendAway(0.25);
        }
    }
    // Waits for a pet without starting the clock, so when this is the only scenario asked for, its
    // five seconds begin once the roster has a pet.
    if (!perchTested_ && asked_->perch && !c_.roster.cats().empty())
        perch(now, *asked_->perch);
}

// Drops treats twice, after 8 and after 40 seconds. One call advances by at most one stage, so
// after a long stall the second drop follows in a later frame. A stage counts as done even when
// there is no screen or callback to drop with.
void TestScenarios::feed(double now) {
    startClock(now);
    auto main = c_.world.mainScreen();
    const double elapsed = now - startTime_;
    if (testFeedStage_ == 0 && elapsed > 8) {
        testFeedStage_ = 1;
        if (main && c_.dropTreats)
            c_.dropTreats({main->visibleFrame.midX(), main->visibleFrame.minY() + 300}, 3);
    } else if (testFeedStage_ == 1 && elapsed > 40) {
        testFeedStage_ = 2;
        if (!main)
            return;
        const double bottom = main->visibleFrame.minY();
        const Platform* chosen = nullptr;
        // Takes the platform nearest to 500 above the work area's bottom, among those more than
        // 250 above it. With the bottom at 0 and platforms at 200, 300 and 650, the first is ruled
        // out and 650 wins, being 150 off where 300 is 200 off.
        for (const auto& [id, p] : c_.world.platforms)
            if (p.y > bottom + 250 &&
                (!chosen || std::fabs(p.y - (bottom + 500)) < std::fabs(chosen->y - (bottom + 500))))
                chosen = &p;
        if (chosen && !chosen->segments.empty() && c_.dropTreats) {
            const XRange& first = chosen->segments.front();
            // The treats start 120 above the platform, over the middle of its first segment.
            c_.dropTreats({(first.lo + first.hi) / 2, chosen->y + 120}, 3);
        }
    }
}

void TestScenarios::perch(double now, const std::string& value) {
    startClock(now);
    if (now - startTime_ <= 5)
        return;
    // Set before a platform is chosen, so the attempt is made once, even if no platform is there
    // at that moment.
    perchTested_ = true;
    const Platform* chosen = nullptr;
    for (const auto& [id, p] : c_.world.platforms) {
        if (value == "low" || value == "high") {
            if (id == World::dockWindowID)
                continue;
            // "low" and "high" compare edge heights and leave out the dock. Any other value takes
            // the platform with the most segments, where the dock may win too; on a tie the first
            // one stays.
            if (!chosen || (value == "low" ? p.y < chosen->y : p.y > chosen->y))
                chosen = &p;
        } else if (!chosen || p.segments.size() > chosen->segments.size()) {
            chosen = &p;
        }
    }
    auto segment = chosen ? widestSegment(*chosen) : std::nullopt;
    if (!segment)
        return;
    Cat& pet = *c_.roster.cats().front();
    pet.interrupt({});
    // Placed 30 above the edge and then set falling, so the pet has to land on the platform by
    // itself.
    pet.pos = {(segment->lo + segment->hi) / 2, chosen->y + 30};
    pet.startFalling();
}

} // namespace px
