/*
 * Creates a gift in the mouth of a pet that comes in, moves it with that pet, lets it fall on
 * drop() and fades it after a click or a long wait. tickGift() does the work per gift: position,
 * opacity, visibility and whether the window takes the mouse. body.support and carriedBy together
 * tell the stage: held with a carrier, then air, then lying somewhere. tick() erases gifts after
 * all of them have been stepped.
 */
#include "app/items/GiftManager.h"

#include "app/core/AppSettings.h"
#include "app/pet/Cat.h"
#include "app/senses/PetSounds.h"
#include "app/world/OverlayLevel.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Environment.h"
#include "kit/core/Random.h"
#include "kit/props/GiftArt.h"

#include <algorithm>

namespace px {

Gift::Gift(OverlayHost& host, GiftKind kind, const Cat& carrier, double scale)
    : kind(kind), carriedBy(carrier.id), broughtBy(carrier.id), window_(host, {0, 0}, OverlayLevel::gifts),
      view_(window_.overlay()) {
    body.pos = carrier.pos;
    body.vel = {0, 0};
    body.support = Support::held();
    if (auto image = GiftArt::image(kind, false)) {
        view_.setImage(image);
        const double w = image->width * scale, h = image->height * scale;
        window_->setFrame({0, 0, w, h});
        // Every mask cell is set, so the whole rectangle can be clicked, transparent pixels of the
        // image included.
        OverlayMask mask(int(image->width * scale), int(image->height * scale));
        std::fill(mask.bits.begin(), mask.bits.end(), std::uint8_t(1));
        window_->setInputMask(std::move(mask));
    }
    // Starts invisible; the first tickGift() gives it the opacity of its carrier.
    window_->setAlpha(0);
}

Gift::~Gift() {
    window_->orderOut();
}

GiftManager::GiftManager(Collaborators c) : c_(std::move(c)) {}

GiftManager::~GiftManager() {
    *alive_ = false;
}

double GiftManager::chance(double outsideFor) const {
    // Tests and debugging set the chance; values outside 0...1 mean never or always.
    if (auto forced = c_.environment.number("PX_GIFT_CHANCE"))
        return *forced;
    // Rises from 0.35 straight after leaving to 0.6 after an hour and stays there; half an hour
    // gives 0.475.
    return 0.35 + 0.25 * std::min(1.0, outsideFor / 3600);
}

Gift* GiftManager::maybeGift(PetId id, double outsideFor) {
    const Cat* pet = c_.find ? c_.find(id) : nullptr;
    if (!pet)
        return nullptr;
    const double p = chance(outsideFor);
    // unit() is compared with p directly, so a forced chance of 0 or less never yields a gift.
    if (!(c_.random.unit() < p))
        return nullptr;
    const GiftKind kind = giftKind::random(c_.month ? c_.month() : 1, c_.random);
    auto gift = std::make_unique<Gift>(c_.overlays, kind, *pet, c_.settings->pixelScale());
    Gift* g = gift.get();
    std::weak_ptr<bool> alive = alive_;
    // The raw pointer g belongs to the gift whose window holds this handler; the weak pointer
    // covers the manager itself.
    g->window().setMouseHandler([this, alive, g](const OverlayMouseEvent& e) {
        if (!alive.expired() && e.kind == OverlayMouseEvent::Kind::down && e.button == MouseButton::left)
            click(*g);
    });
    gifts_.push_back(std::move(gift));
    // A step of zero seconds puts the gift at the mouth and settles hidden_ before the window is
    // first shown.
    tickGift(*g, 0);
    // tickGift() orders the window only when hidden_ changes, so a gift that starts out visible
    // has to be brought forward here.
    if (!g->hidden_)
        g->window().orderFront();
    return g;
}

std::optional<GiftKind> GiftManager::drop(PetId pet) {
    for (auto& g : gifts_) {
        if (g->carriedBy != pet)
            continue;
        g->carriedBy.reset();
        // Straight down from the mouth, without a bounce.
        g->body.support = Support::air();
        g->body.vel = {0, 0};
        g->body.supportFrame.reset();
        g->body.bounced = true;
        // The collection counts the gift at the drop, not when it is created, so one whose pet
        // vanishes first is left out.
        if (c_.collect)
            c_.collect(g->kind);
        return g->kind;
    }
    return std::nullopt;
}

void GiftManager::click(Gift& gift) {
    // A second click, or one while the gift is still in the mouth, has no effect, so the pet is
    // thanked at most once.
    if (gift.thanked || gift.carriedBy)
        return;
    // This flag makes fading() true, and the next tickGift() starts the fade.
    gift.thanked = true;
    if (c_.find)
        if (Cat* pet = c_.find(gift.broughtBy))
            pet->thanked();
    if (c_.sounds)
        c_.sounds->system("Pop", 0.5f);
    gift.window().setIgnoresMouse(true);
}

void GiftManager::screensChanged() {
    // A carried gift is left out, as it takes its position from its pet on the next tick.
    for (auto& g : gifts_)
        if (!g->carriedBy)
            g->body.bringOnScreen(g->window().frame().width / 2, c_.world);
}

void GiftManager::tickGift(Gift& g, double dt) {
    OverlayWindow& w = g.window();
    const double s = c_.settings->pixelScale();
    Cat* carrier = g.carriedBy && c_.find ? c_.find(*g.carriedBy) : nullptr;
    if (carrier) {
        // With a pixel scale of 3 and the pet facing right, the gift sits 34.65 to the right of
        // the pet's position and 15 further along y.
        g.body.pos = {carrier->pos.x + (carrier->facingRight ? 1 : -1) * 11 * s * 1.05,
                      carrier->pos.y + 5 * s};
        // The gift comes and goes with the pet that holds it, just in front of it.
        w.setAlpha(carrier->window()->alpha());
        w.setLevel(carrier->window()->level() + 1);
    } else {
        g.body.step(dt, w.frame().width / 2, c_.world);
        if (g.body.support.kind != Support::Kind::air && g.body.support.kind != Support::Kind::held)
            g.age += dt;
        // The carrier may have been half transparent at the drop; a gift that is not fading
        // returns to full opacity here.
        if (w.alpha() < 1 && g.fade == 0)
            w.setAlpha(1);
    }
    if (g.fading()) {
        g.fade += dt;
        w.setAlpha(std::max(0.0, 1 - g.fade / fadeSeconds));
    }
    const bool hide = c_.hides && c_.hides(g.body.pos);
    // The window is reordered only when the answer changes, not on each frame.
    if (hide != g.hidden_) {
        g.hidden_ = hide;
        if (hide)
            w.orderOut();
        else
            w.orderFront();
    }
    Rect f = w.frame();
    // Rounding to whole coordinates lets a resting gift skip setFrame().
    const double x = double(roundedInt(g.body.pos.x - f.width / 2)), y = double(roundedInt(g.body.pos.y - s));
    if (x != f.x || y != f.y)
        w.setFrame({x, y, f.width, f.height});
    // The window lets the mouse through unless the pointer is over it and a click would count, so
    // a carried or thanked gift never blocks what lies below.
    bool takes = false;
    if (!g.carriedBy && !g.thanked && c_.mouse) {
        const Point m = c_.mouse();
        const Rect now = w.frame();
        takes = m.x >= now.minX() && m.x < now.maxX() && m.y >= now.minY() && m.y < now.maxY();
    }
    w.setIgnoresMouse(!takes);
}

bool GiftManager::anyMoving() const {
    return std::any_of(gifts_.begin(), gifts_.end(), [](const std::unique_ptr<Gift>& g) {
        return g->carriedBy || g->body.support.kind == Support::Kind::air ||
               g->body.support.kind == Support::Kind::held;
    });
}

void GiftManager::tick(double dt) {
    for (auto& g : gifts_)
        tickGift(*g, dt);
    // Runs after the loop above, because erasing moves elements of the vector being walked.
    std::erase_if(gifts_, [this](const std::unique_ptr<Gift>& g) {
        if (g->fade >= fadeSeconds)
            return true;
        // Its pet went before it let go: the gift goes with it, uncounted.
        const bool carrierGone = !g->carriedBy || !c_.find || !c_.find(*g->carriedBy);
        return carrierGone && g->body.support.kind == Support::Kind::held;
    });
}

} // namespace px
