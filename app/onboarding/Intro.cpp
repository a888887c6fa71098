/*
 * Runs the pets' introduction as a sequence driven by tick(). start() resets the state,
 * catArrived() adds a greeting for each new pet, and allIn() queues the tips, which tick() then
 * shows one at a time until queue and greetings are used up. Anchors are functions that the
 * bubbles ask again on each tick, so a bubble follows its target and ends when the target is gone.
 * They hold references to the roster and the settings, which must outlive the bubbles.
 */
#include "app/onboarding/Intro.h"

#include "app/core/AppSettings.h"
#include "app/onboarding/IntroWords.h"
#include "app/pet/Cat.h"
#include "kit/core/Clamp.h"
#include "kit/core/Utf8.h"
#include "kit/props/DogText.h"

#include <cmath>
#include <limits>

namespace px {

namespace {

constexpr std::string_view petTip =
    "Pack eine Katze mit der Maus und setz sie woanders hin. Ein Klick streichelt sie.";
constexpr std::string_view menuTip =
    "Hier oben im Menü: Laserpointer, Leckerlis, Spielzeug, Foto und alles andere.";
constexpr std::string_view bowlTip = "Ein Klick auf den Napf füllt Futter nach. Ist er leer, wird gemault.";

} // namespace

Intro::Intro(Collaborators c) : c_(std::move(c)) {}

Intro::~Intro() = default;

void Intro::note(std::string_view line) {
    if (c_.note)
        c_.note(line);
}

Bubble::Collaborators Intro::bubbleParts() {
    // The scale is read when a bubble is made, so a later change of the setting reaches only new
    // bubbles.
    return {c_.overlays, c_.art, c_.screenAt, c_.hides, c_.settings->screenScale};
}

void Intro::startWhenPetsAreHere() {
    start();
    // When start() could not begin, the flag makes tick() try again on each call.
    waiting_ = !running_;
}

void Intro::start() {
    if (running_)
        return;
    // Asked before any state is reset, so a refusal leaves everything as it was.
    if (!c_.introduce || !c_.introduce())
        return;
    waiting_ = false;
    running_ = true;
    tipsStarted_ = false;
    tipTaken_ = false;
    introduced_.clear();
    tips_.clear();
    dropTip();
    note("intro starts");
}

void Intro::catArrived(Cat& pet) {
    // insert() reports false for an id already greeted, so a pet arriving twice gets one bubble.
    // Outside a run nothing is recorded.
    if (!running_ || !introduced_.insert(pet.id).second)
        return;
    // The anchor keeps the id, not the pet's address: a pet that leaves the roster is simply not
    // found, and its bubble ends.
    const PetId id = pet.id;
    PetRoster& roster = c_.roster;
    const AppSettings& settings = c_.settings;
    auto anchor = [id, &roster, &settings]() -> std::optional<Bubble::Anchor> {
        Cat* p = roster.find(id);
        if (!p)
            return std::nullopt;
        // At a pixel scale of 3 the bubble stands 3 * 26 * 1.05 = 81.9 above the pet's position.
        return Bubble::Anchor{{p->pos.x, p->pos.y + settings->pixelScale() * 26 * 1.05}, false};
    };
    auto bubble = std::make_unique<Bubble>(bubbleParts(), "Hallo, ich bin " + pet.profile.name + "!",
                                           IntroWords::describe(pet.profile.personality), anchor);
    bubble->life = helloLife;
    bubbles_.push_back(std::move(bubble));
    note("intro " + pet.profile.name);
}

std::vector<Intro::Tip> Intro::builtInTips() {
    PetRoster& roster = c_.roster;
    const AppSettings& settings = c_.settings;
    std::vector<Tip> tips;
    // Picks the pet closest to the pointer sideways; height does not count. The choice is made
    // anew on each tick, so the tip can move to another pet while it is up.
    tips.push_back(
        {std::string(petTip), [&roster, &settings, mouse = c_.mouse]() -> std::optional<Bubble::Anchor> {
             const double mx = mouse ? mouse().x : 0;
             Cat* best = nullptr;
             double distance = std::numeric_limits<double>::infinity();
             for (Cat* p : roster.pets()) {
                 const auto kind = p->support.kind;
                 if (p->isOutside || (kind != Support::Kind::platform && kind != Support::Kind::floor))
                     continue;
                 // Strictly less, so at equal distance the pet listed first stays chosen.
                 if (std::fabs(p->pos.x - mx) < distance) {
                     distance = std::fabs(p->pos.x - mx);
                     best = p;
                 }
             }
             if (!best)
                 return std::nullopt;
             return Bubble::Anchor{{best->pos.x, best->pos.y + settings->pixelScale() * 26 * 1.05}, false};
         }});
    tips.push_back({std::string(menuTip),
                    [item = c_.statusItem, screen = c_.primaryScreen]() -> std::optional<Bubble::Anchor> {
                        // World y grows upwards: minY() is the icon's lower edge, and the bubble
                        // hangs 4 below it.
                        if (auto r = item ? item() : std::nullopt)
                            return Bubble::Anchor{{r->midX(), r->minY() - 4}, true};
                        // No tray: the top right corner of the primary monitor, where one usually is.
                        if (auto s = screen ? screen() : std::nullopt)
                            return Bubble::Anchor{{s->maxX() - 16, s->maxY() - 4}, true};
                        return std::nullopt;
                    },
                    true});
    tips.push_back(
        {std::string(bowlTip), [items = c_.items, &settings]() -> std::optional<Bubble::Anchor> {
             if (!items)
                 return std::nullopt;
             auto bowl = items->prop(PropKind::bowl);
             if (!bowl)
                 bowl = items->prop(PropKind::dogBowl);
             // With neither kind of bowl there is no anchor, and tick() skips the tip.
             if (!bowl)
                 return std::nullopt;
             return Bubble::Anchor{{bowl->pos.x, bowl->pos.y + settings->pixelScale() / 3 * 16}, false};
         }});
    return tips;
}

void Intro::allIn() {
    if (!running_)
        return;
    tipsStarted_ = true;
    introWait_ = 0;
    tipWait_ = firstTipWait;
    tips_ = builtInTips();
    // Whether there is a ball is checked once, here, for the queue; the anchor checks again later,
    // and a ball that is held or gone ends the tip or skips it.
    if (c_.items && c_.items->toy(ToyKind::ball))
        tips_.push_back(
            {std::string(DogText::desktopBallTip), [items = c_.items]() -> std::optional<Bubble::Anchor> {
                 auto ball = items->toy(ToyKind::ball);
                 if (!ball || ball->support.kind == Support::Kind::held)
                     return std::nullopt;
                 return Bubble::Anchor{{ball->pos.x, ball->pos.y + ball->height + 4}, false};
             }});
    tipsTotal_ = int(tips_.size());
}

void Intro::tick(double dt) {
    // The frames tick the introduction only while pets may be here: a waiting one asks again.
    if (waiting_ && !running_)
        start();
    if (!running_)
        return;
    for (auto& b : bubbles_)
        b->tick(dt);
    std::erase_if(bubbles_, [](const std::unique_ptr<Bubble>& b) {
        // Takes the window off the screen before the bubble is destroyed.
        if (b->done)
            b->window().orderOut();
        return b->done;
    });

    // While a tip is up nothing below runs, so both waiting times stand still and the pause starts
    // once the tip has gone.
    if (tip_) {
        tip_->tick(dt);
        if (tip_->done) {
            dropTip();
            tipWait_ = nextTipWait;
        }
        return;
    }
    if (!tipsStarted_)
        return;
    introWait_ += dt;
    const std::size_t pets = c_.petCount ? c_.petCount() : 0;
    // Waits until as many pets have been greeted as the roster has, but no longer than 40 s after
    // allIn(), so a pet that does not turn up cannot block the tips.
    if (introduced_.size() < pets && !(introWait_ > allInLimit))
        return;
    // Greetings hold back only the first tip; once one has been taken from the queue, a late
    // greeting may overlap the tips.
    if (!tipTaken_ && !bubbles_.empty())
        return;
    if (tips_.empty()) {
        // The last greeting may outlive the queue, and the run ends only after it.
        if (bubbles_.empty()) {
            running_ = false;
            note("intro done");
        }
        return;
    }
    tipWait_ -= dt;
    if (tipWait_ > 0)
        return;
    Tip next = std::move(tips_.front());
    tips_.erase(tips_.begin());
    tipTaken_ = true;
    auto anchor = next.anchor ? next.anchor() : std::nullopt;
    // A tip with nothing to point at is dropped for good. tipWait_ stays at or below 0, so the
    // next tick tries the following tip without a pause.
    if (!anchor)
        return;
    note("intro tip at " + std::to_string(truncatedInt(anchor->point.x)) + "," +
         std::to_string(truncatedInt(anchor->point.y)) + ": " + firstCharacters(next.text, 30));
    tip_ = std::make_unique<Bubble>(bubbleParts(), "Tipp", next.text, next.anchor);
    tip_->life = tipLife;
    tip_->clickToClose = true;
    tip_->takeClicks();
    if (next.atStatusItem && c_.statusTipShown)
        c_.statusTipShown(true);
    // Remembered because the tip's record is gone by the time dropTip() has to send the matching
    // false.
    tipAtStatusItem_ = next.atStatusItem;
}

void Intro::dropTip() {
    if (!tip_)
        return;
    // Also used when a tip's life ends, so that the window, the bubble and the status item's flag
    // are cleared together.
    tip_->window().orderOut();
    tip_.reset();
    if (tipAtStatusItem_ && c_.statusTipShown)
        c_.statusTipShown(false);
    tipAtStatusItem_ = false;
}

} // namespace px
