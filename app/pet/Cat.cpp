/*
 * Sets a pet up, puts it on screen and turns its state into a window position, a stacking order
 * and a picture. The constructor fills in profile, sprites, view and starting needs; spawn then
 * drops the pet in from the air, and remove hides it again. place derives the window's origin from
 * pos, support and the current step, while shownFrame picks the picture from anim, frameIndex and
 * tailMood. Many of these compare clock with "until" times, so a mood ends by itself once clock
 * passes its mark. The rate methods at the end only compute values and change nothing.
 */
#include "app/pet/Cat.h"

#include "app/core/AffectionStore.h"
#include "app/core/AppSettings.h"
#include "app/world/OverlayLevel.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Random.h"
#include "kit/sprites/Coat.h"
#include "kit/sprites/TailWorks.h"

#include <cmath>

namespace px {

double PetStores::loadAffection(const Cat& pet) {
    return AffectionStore::baseline(pet.profile.personality);
}

Cat::Cat(PetContext& context, PetId id, CatProfile profileIn, SpriteSetPtr spritesIn)
    : id(id), isDog(profileIn.isDog()), ctx_(context),
      window_(context.overlays, context.settings->pixelScale()) {
    facingRight = ctx_.random.rnd(0, 1) < 0.5;
    energy = ctx_.random.rnd(0.45, 0.9);
    craving = glyph::cravings[std::size_t(ctx_.random.integer(0, std::int64_t(glyph::cravings.size()) - 1))];
    // Must come before the stores are called below: loadAffection reads the personality from
    // profile. isDog was taken from profileIn before this move empties it.
    profile = std::move(profileIn);
    sprites = spritesIn ? std::move(spritesIn) : std::make_shared<SpriteSet>();
    view_ = std::make_unique<CatView>(window_.overlay(), ctx_.text, ctx_.menus);
    view_->setPixelScale(scale());
    view_->setScreenScale(ctx_.settings->screenScale);
    ctx_.stores.restoreNeeds(*this);
    affection = ctx_.stores.loadAffection(*this);
}

Cat::~Cat() = default;

double Cat::scale() const {
    return ctx_.settings->pixelScale();
}

double Cat::uniform(double a, double b) {
    // A reversed or NaN range gives the midpoint instead of a random value. In spawn, an area
    // narrower than 52 * s therefore puts the pet at its centre.
    if (!(b >= a))
        return (a + b) / 2;
    return ctx_.random.rnd(a, b);
}

void Cat::note(std::string_view what) {
    // The name and the text are joined without a space, so the caller's text must bring its own.
    std::string line = profile.name;
    line += what;
    ctx_.roster.noteEvent(line);
}

// ---------------------------------------------------------------- life

void Cat::spawn() {
    auto main = ctx_.world.mainScreen();
    double s = scale();
    // Starts at the screen's full bottom edge but stops at the top of the visible part: with a
    // frame of 900 from 0 and a visible top of 875, the height is 875.
    Rect area = main ? Rect{main->frame.x, main->frame.y, main->frame.width,
                            main->visibleFrame.maxY() - main->frame.minY()}
                     : Rect{0, 0, 32 * s * 4, 32 * s * 4};
    double x = uniform(area.minX() + 26 * s, area.maxX() - 26 * s);
    double floor = ctx_.world.floorY(area.midX(), area.maxY());
    double y = floor + uniform(40, std::min(area.height * 0.5, 320.0));
    pos = {x, y};
    support = Support::air();
    vel = {uniform(-80, 80), 0};
    plan = {step::Once{AnimKind::stretch}};
    setAnim(AnimKind::fall, false);
    // Picture and position are set before the window is ordered front, so it doesn't appear empty
    // or in an old spot.
    if (auto f = shownFrame())
        view_->show(f, facingRight, particles);
    place();
    if (ctx_.roster.isAway()) {
        isOutside = true;
        window_->orderOut();
    } else {
        window_->orderFront();
    }
}

void Cat::remove() {
    leaveStep();
    releaseHeld();
    dragging = false;
    window_->releasePointer();
    window_->orderOut();
    ctx_.roster.clawsRemoved(id);
}

void Cat::place() {
    double s = scale();
    double x, y;
    if (support.kind == Support::Kind::wall) {
        // On a wall the window overlaps the wall line by one sprite pixel, and pos.y is the middle
        // of the sprite rather than its feet.
        x = support.side == WallSide::right ? pos.x - s : pos.x - 31 * s;
        y = pos.y - 16 * s;
    } else {
        double lift = boxLift;
        // In the litter box this lift replaces boxLift, it is not added to it.
        if (usingProp == PropKind::litter &&
            (anim == AnimKind::swat || anim == AnimKind::dig || anim == AnimKind::squat)) {
            if (auto h = ctx_.items.litterHeight())
                lift = 0.35 * *h;
        }
        x = pos.x - 16 * s;
        y = pos.y - s + lift;
    }
    if (anim == AnimKind::crouch && step::is<step::ChaseLaser>(current))
        x += std::sin(clock * 30) > 0 ? s / 3 : -s / 3;
    x += jitter.x;
    y += jitter.y;
    // The window rises by at least one point for roughly a third of each sine cycle, which shows
    // as a purring tremble.
    if (clock < purrUntil && !dragging && std::sin(clock * 55) > 0.4)
        y += std::max(s / 3, 1.0);
    // The paws' row reaches one pixel below the ground, into the edge the pet stands on. A
    // screen's bottom edge has nothing below it on the screen: there the window stays on the screen,
    // or the paws (all of a crouching pet's legs) would be cut off.
    if (support.kind == Support::Kind::floor) {
        double bottom = ctx_.world.screenFor(pos).frame.minY();
        if (pos.y - bottom < s && y < bottom)
            y = bottom;
    }
    // A place that is no number keeps the window where it is.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    // Comparing rounded origins skips the window call when a shift stays within the same whole
    // point.
    double rx = double(roundedInt(x)), ry = double(roundedInt(y));
    Rect f = window_->frame();
    if (f.x != rx || f.y != ry) {
        Size size = CatWindow::contentSize(s);
        window_->setFrame({rx, ry, size.width, size.height});
    }
}

void Cat::setAnim(AnimKind kind, bool restart) {
    // Swapped before the comparison below, so a dog told to knead while already sniffing keeps its
    // running animation. Code that later reads anim sees the substitute.
    if (isDog) {
        if (kind == AnimKind::knead)
            kind = AnimKind::sniff;
        else if (kind == AnimKind::groomLeg)
            kind = AnimKind::groom;
        else if (kind == AnimKind::arch)
            kind = AnimKind::stretch;
    }
    if (kind == anim && !restart)
        return;
    anim = kind;
    frameIndex = 0;
    frameTime = 0;
    animFinished = false;
}

void Cat::setZ(ZMode mode) {
    zMode = mode;
    switch (mode.kind) {
    case ZMode::Kind::front:
        window_->setLevel(OverlayLevel::pets);
        // A pet that is outside has a hidden window, and ordering it front would bring it back.
        if (!isOutside)
            window_->orderFront();
        break;
    case ZMode::Kind::behind:
        window_->setLevel(OverlayLevel::amongWindows);
        window_->orderBelow(mode.windowID);
        break;
    case ZMode::Kind::on:
        window_->setLevel(OverlayLevel::amongWindows);
        window_->orderAbove(mode.windowID);
        break;
    }
}

// ---------------------------------------------------------------- derived

SpriteFramePtr Cat::shownFrame() const {
    if (!sprites)
        return nullptr;
    const SpriteAnimation* found = sprites->find(anim);
    if (!found || found->frames.empty())
        return nullptr;
    const auto& frames = found->frames;
    // frameIndex can lie past the end of a shorter animation; the last frame is shown then.
    std::size_t i = std::size_t(std::clamp(frameIndex, 0, int(frames.size()) - 1));
    const SpriteFramePtr& plain = frames[i];
    TailMood mood = tailMood();
    if (mood != TailMood::none) {
        // The phase advances 12.8 times per unit of clock: at clock 2.0 the product is 25.6, cut
        // to 25, then wrapped by swishPhases.
        int phase = int(truncatedInt(clock * 1.6 * 8) % TailWorks::swishPhases);
        if (auto tail = TailWorks::frame(plain, mood, phase))
            return tail;
    }
    return plain;
}

// The order of the checks is the priority: fear or a brawl beats chasing, chasing beats annoyance,
// and annoyance beats contentment. Jealousy stops showing 40 early: with jealousUntil at 100, the
// tail swishes at clock 59 but not at 60.
TailMood Cat::tailMood() const {
    if (anim != AnimKind::walk && anim != AnimKind::run)
        return TailMood::none;
    if (clock < scaredUntil || inBrawl)
        return TailMood::puffed;
    if (step::is<step::ChaseLaser>(current) || step::is<step::ChaseMouse>(current) ||
        step::is<step::ChaseYarn>(current))
        return TailMood::swish;
    if (clock < annoyedUntil || clock < jealousUntil - 40)
        return TailMood::swish;
    if (clock < happyUntil || clock < purrUntil)
        return TailMood::up;
    if (anim == AnimKind::walk && affection > 0.7)
        return TailMood::up;
    return TailMood::none;
}

bool Cat::isStill() const {
    if (support.kind != Support::Kind::platform && support.kind != Support::Kind::floor)
        return false;
    // Each of these moves the window or the pet, so none counts as still, even in a resting pose.
    if (dragging || hop || purrUntil > clock || inBrawl || jitter != Point{})
        return false;
    Rect f = window_.frame();
    // A pointer within 40 points of the window also ends stillness.
    Rect grown{f.x - 40, f.y - 40, f.width + 80, f.height + 80};
    if (grown.contains(ctx_.pointer.location))
        return false;
    if (!current)
        return false;
    if (step::is<step::Eat>(current) || step::is<step::WaitFountain>(current))
        return true;
    return step::isPose(current, {AnimKind::idle, AnimKind::lookAround, AnimKind::loaf, AnimKind::sleep,
                                  AnimKind::groom, AnimKind::happy, AnimKind::eat, AnimKind::knead,
                                  AnimKind::groomLeg});
}

std::uint32_t Cat::appetiteHash(std::string_view id) {
    return std::uint32_t(scalarFold(id, 0, 31, 65536));
}

// Passes other numbers than appetiteHash, so the two values for one id don't simply match.
std::uint32_t Cat::cravingHash(std::string_view id) {
    return std::uint32_t(scalarFold(id, 7, 33, 65536));
}

double Cat::appetite() const {
    // Fixed by the id, from 0.85 to 1.20: a hash of 40 leaves 4, giving 0.89.
    return 0.85 + double(appetiteHash(profile.id) % 36) / 100;
}

namespace {
double needFactor(AnimKind anim) {
    return anim == AnimKind::sleep ? 0.5 : 1.0;
}
} // namespace

double Cat::hungerRate() const {
    const auto& s = ctx_.settings.values();
    if (!s.hunger)
        return 0;
    // At pace 1, a sleeping pet with appetite 0.9 gets 0.5 * 0.9 / 10800, or 1/24000.
    return s.hungerPace * needFactor(anim) * appetite() / 10800;
}

double Cat::thirstRate() const {
    const auto& s = ctx_.settings.values();
    if (!s.fountain)
        return 0;
    return s.hungerPace * needFactor(anim) / 9000;
}

double Cat::bladderRate() const {
    const auto& s = ctx_.settings.values();
    // Switching the litter box off stops this need for cats only; dogs keep it.
    if (!s.litterBox && !isDog)
        return 0;
    return s.hungerPace * needFactor(anim) / 14400;
}

double Cat::pawHeight() const {
    double s = scale();
    if (sprites) {
        const SpriteAnimation* slide = sprites->find(AnimKind::slide);
        if (slide && !slide->frames.empty() && slide->frames.front()) {
            const auto& f = *slide->frames.front();
            // Scales the part of the frame from topRow down to the 32-pixel sprite size: topRow 4
            // of 32 at s = 3 gives 0.875 * 96 = 84, the same as the fallback below.
            if (f.height() > 0)
                return (1 - double(f.topRow()) / f.height()) * 32 * s;
        }
    }
    return 28 * s;
}

} // namespace px
