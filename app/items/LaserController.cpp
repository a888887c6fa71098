/*
 * Runs the laser dot from frame to frame. A start first stops what ran before and ends the treat
 * mode, then shows the dot's window and tells the pets. From then on tick() does the work: an
 * automatic run counts down to its end and walks the dot to targets picked near the pets, while a
 * manual run just redraws the dot where the capture session's move callback last put it. Both
 * kinds end in stop(), which must cope with being reached from the session's own end callback.
 */
#include "app/items/LaserController.h"

#include "app/core/AppSettings.h"
#include "app/pet/Cat.h"
#include "app/world/OverlayLevel.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Numbers.h"
#include "kit/core/Random.h"

#include <cmath>

namespace px {

LaserController::LaserController(Collaborators c) : c_(std::move(c)) {}

LaserController::~LaserController() {
    *alive_ = false;
}

// Pets that are outside or whose window is not showing are left out, so the dot is not steered
// towards a pet that cannot be seen. The result is empty when no roster callback was given.
std::vector<Cat*> LaserController::visiblePets() const {
    std::vector<Cat*> out;
    if (!c_.pets)
        return out;
    for (Cat* p : c_.pets())
        if (!p->isOutside && p->window()->isVisible())
            out.push_back(p);
    return out;
}

// Looks downwards from 4 points above the pet's height, so the surface the pet itself stands on
// still counts. Without a landing spot below, the screen floor at x is used.
double LaserController::groundAt(double x, double petY) const {
    if (auto hit = c_.world.landing(x, petY + 4, -1000000))
        return hit->y;
    return c_.world.floorY(x, petY + 4);
}

void LaserController::startAuto() {
    stop();
    if (c_.endTreatMode)
        c_.endTreatMode();
    auto& r = c_.random;
    mode = Mode::automatic;
    // The end is set on the laser's own clock, which advances only in tick(), so time without
    // frame steps does not shorten the run.
    autoEnd = time + r.rnd(40, 60);

    // Ten body lengths of 26 art pixels. At pixel scale 0.5 that is 130 points and narrows the
    // spread below; at scale 1 it is 260 and the cap of 250 applies.
    const double reach = 10 * 26 * c_.settings->pixelScale();
    auto pets = visiblePets();
    Screen screen;
    double spread = 250;
    Point base;
    if (!pets.empty()) {
        Cat* p = pets[std::size_t(r.integer(0, std::int64_t(pets.size()) - 1))];
        screen = c_.world.screenFor(p->pos);
        spread = std::min(250.0, reach);
        base = p->pos;
    } else {
        // Nobody to play with: the dot waits near the bottom middle of the main screen.
        if (auto main = c_.world.mainScreen())
            screen = *main;
        else if (!c_.world.allScreens().empty())
            screen = c_.world.allScreens().front();
        base = {screen.frame.midX(), screen.ground()};
    }
    dot = {base.x + r.rnd(-spread, spread), base.y + 2};
    dot.x = clampInto(dot.x, screen.frame.minX() + 20, screen.frame.maxX() - 20);
    // Target and dot start out equal, so after the first pause the dot counts as arrived, or
    // drifts back the last bit, and chooseTarget() picks the first real goal.
    target = dot;
    pause = 0.6;
    showDot();
    if (c_.pets)
        for (Cat* p : c_.pets())
            p->laserStarted();
}

void LaserController::startManual() {
    stop();
    if (c_.endTreatMode)
        c_.endTreatMode();
    mode = Mode::manual;
    // Starts at the mouse's present place, because the capture reports a position only once the
    // mouse moves.
    if (c_.mouse)
        dot = c_.mouse();
    showDot();

    CaptureSession::Spec spec;
    spec.hint = hint;
    spec.cursor = CaptureLook::Cursor::invisible;
    spec.idleTimeout = manualTimeout;
    spec.onClick = [](Point) {};
    // The session can outlive the controller by a queue turn. Its callbacks therefore check this
    // weak pointer first and touch nothing once the controller is gone.
    std::weak_ptr<bool> alive = alive_;
    spec.onMove = [this, alive](Point at) {
        if (!alive.expired())
            dot = at;
    };
    spec.onEnd = [this, alive] {
        if (alive.expired())
            return;
        // Dropped on the next turn: the session is still inside its own end() here.
        auto keep = std::move(session_);
        session_.reset();
        c_.queue.post([keep] {});
        // When the session ended by itself the mode is still manual, and the dot has to be cleared
        // away here. When stop() ended it, the mode is already off and this is skipped.
        if (mode == Mode::manual)
            stop();
    };
    session_ = std::make_shared<CaptureSession>(std::move(spec), c_.screens, c_.queue, c_.overlays, c_.text,
                                                c_.world.mainScreen());
    session_->open();
    if (c_.pets)
        for (Cat* p : c_.pets())
            p->laserStarted();
}

void LaserController::stop() {
    if (mode == Mode::off)
        return;
    // The session is taken out and the mode set to off before end() runs, because end() can call
    // onEnd, which must find nothing left to stop. The posted copy keeps the session alive until
    // the queue's next turn.
    auto session = std::move(session_);
    session_.reset();
    mode = Mode::off;
    if (session) {
        session->end();
        c_.queue.post([session] {});
    }
    if (dotWindow_) {
        (*dotWindow_)->orderOut();
        dotWindow_.reset();
    }
}

void LaserController::tick(double dt) {
    time += dt;
    switch (mode) {
    case Mode::automatic:
        if (time >= autoEnd) {
            stop();
            return;
        }
        moveAuto(dt);
        placeDot();
        break;
    case Mode::manual:
        placeDot();
        break;
    case Mode::off:
        break;
    }
}

void LaserController::showDot() {
    dotWindow_ = std::make_unique<ItemWindow>(c_.overlays, Size{LaserDotView::size, LaserDotView::size},
                                              OverlayLevel::laserDot);
    placeDot();
    (*dotWindow_)->orderFront();
}

void LaserController::placeDot() {
    if (!dotWindow_)
        return;
    OverlayWindow& w = dotWindow_->overlay();
    // 12 is half the window's size of 24, which centres it on the dot. The origin is rounded to
    // whole points, and the frame is sent only when it differs; the picture is drawn anew each
    // time for the flicker.
    const double x = double(roundedInt(dot.x - 12)), y = double(roundedInt(dot.y - 12));
    Rect f = w.frame();
    if (f.x != x || f.y != y)
        w.setFrame({x, y, double(LaserDotView::size), double(LaserDotView::size)});
    dotView.flicker = c_.random.rnd(0.85, 1.0);
    w.setImage(dotView.render());
}

void LaserController::moveAuto(double dt) {
    auto& r = c_.random;
    if (pause > 0) {
        pause -= dt;
        // The hand holding the pointer is never quite still.
        dot.x += r.rnd(-0.6, 0.6);
        dot.y += r.rnd(-0.6, 0.6);
        return;
    }
    const double dx = target.x - dot.x, dy = target.y - dot.y;
    const double dist = std::hypot(dx, dy), step = dt * speed;
    // Dividing by dist is fine here, as it is larger than the step and so not zero. A remainder no
    // longer than one step is covered by jumping onto the target, which prevents overshooting.
    if (dist > step) {
        dot.x += dx / dist * step;
        dot.y += dy / dist * step;
        return;
    }
    dot = target;
    pause = r.rnd(0.15, 1.4);
    // With no visible pet the target stays where it is, so the dot keeps waiting there through one
    // pause after another.
    chooseTarget();
}

void LaserController::chooseTarget() {
    auto& r = c_.random;
    const double body = 26 * c_.settings->pixelScale(), reach = 10 * body;

    auto visible = visiblePets();
    std::vector<Cat*> group;
    // Pets already chasing the laser come first; the other visible pets count only when none is
    // chasing. The nearest pet of the chosen group becomes the centre of the next move.
    for (Cat* p : visible)
        if (step::is<step::ChaseLaser>(p->current))
            group.push_back(p);
    if (group.empty())
        group = visible;
    if (group.empty())
        return;
    Cat* pet = nullptr;
    double best = 0;
    for (Cat* p : group) {
        double d = std::hypot(p->pos.x - dot.x, p->pos.y - dot.y);
        if (!pet || d < best) {
            pet = p;
            best = d;
        }
    }
    const Point at = pet->pos;
    const Screen screen = c_.world.screenFor(at);
    const double areaMinX = screen.frame.minX(), areaMaxX = screen.frame.maxX();
    const double areaMinY = screen.frame.minY(), areaMaxY = screen.visibleFrame.maxY();
    // The sideways range for the new target: within reach of the pet and at least 10 points inside
    // the screen's edges.
    const double lo = std::max(areaMinX + 10, at.x - reach), hi = std::min(areaMaxX - 10, at.x + reach);

    bool catChasing = false;
    if (c_.pets)
        for (Cat* p : c_.pets())
            if (!p->isDog && !p->isOutside && step::is<step::ChaseLaser>(p->current))
                catChasing = true;

    speed = r.rnd(350, 1100);
    std::string label;
    // "far" and "floor": a distance to one side of `base`, mirrored when it leaves the range.
    auto aside = [&](double base, double distance) {
        double x = r.chance(0.5) ? base + distance : base - distance;
        if (x < lo || x > hi)
            x = base - (x - base);
        x = clampInto(x, lo, hi);
        return Point{x, groundAt(x, at.y) + 2};
    };

    // The dot has got too far from its pet and returns to within one to three body lengths. At
    // pixel scale 2 a body is 52 points and the reach 520, so a dot 600 away comes back to between
    // 52 and 156 points beside the pet.
    if (best > reach) {
        const double k = r.rnd(1, 3);
        double x = r.chance(0.5) ? at.x + k * body : at.x - k * body;
        x = clampInto(x, lo, hi);
        target = {x, groundAt(x, at.y) + 2};
        label = "back to " + pet->profile.name;
    } else {
        // One draw selects the kind of move. With a cat chasing, 0.55 to 0.75 is a title bar and
        // 0.75 to 0.92 a wall; from 0.92 it is a far run, and the rest is floor. A draw of 0.6
        // without a suitable title bar, or without a chasing cat, also ends up on the floor.
        const double u = r.unit();
        std::optional<Point> titleBar;
        if (catChasing && 0.55 <= u && u < 0.75) {
            const double near = std::min(400.0, reach);
            std::vector<Point> spots;
            for (const auto& [id, top] : c_.world.platforms) {
                // Only window tops 20 to 240 points above the pet qualify, and of those only
                // pieces more than 20 points wide after trimming to the pet's surroundings and the
                // screen.
                if (!(at.y + 20 < top.y && top.y < at.y + 240 && top.y < areaMaxY))
                    continue;
                for (const XRange& seg : top.segments) {
                    double a = std::max(std::max(seg.lo, at.x - near), areaMinX + 10);
                    double b = std::min(std::min(at.x + near, seg.hi), areaMaxX - 10);
                    if (b - a > 20)
                        spots.push_back({r.rnd(a, b), top.y + 2});
                }
            }
            if (!spots.empty())
                titleBar = spots[std::size_t(r.integer(0, std::int64_t(spots.size()) - 1))];
        }
        if (titleBar) {
            target = *titleBar;
            label = "title bar";
        } else if (catChasing && 0.75 <= u && u < 0.92) {
            double x = dot.x + r.rnd(-60, 60);
            x = std::max(x, std::max(lo, at.x - 140));
            x = std::min(x, std::min(at.x + 140, hi));
            target = {x, groundAt(x, at.y) + 2 + r.rnd(80, 220)};
            speed = r.rnd(250, 600);
            label = "wall";
        } else if (u >= 0.92) {
            target = aside(at.x, r.rnd(0.6 * reach, reach));
            label = "far";
        } else {
            target = aside(dot.x, r.rnd(120, 480));
            label = "floor";
        }
        target.x = clampInto(target.x, lo, hi);
        // The upper limit is applied last and so wins: the dot stays at most 260 points above the
        // pet and 10 below the top of the visible area.
        target.y = std::max(target.y, areaMinY + 2);
        target.y = std::min(target.y, std::min(at.y + 260, areaMaxY - 10));
    }
    if (c_.note)
        c_.note("laser target " + label + " at " + num::fixed(target.x, 0) + "," + num::fixed(target.y, 0) +
                ", pet at " + num::fixed(at.x, 0) + "," + num::fixed(at.y, 0) + ", distance " +
                num::fixed(std::hypot(target.x - at.x, target.y - at.y), 0));
}

} // namespace px
