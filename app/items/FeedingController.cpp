/*
 * Runs one click capture at a time and turns its click into a drop of three treats. begin() builds
 * the session and hands it callbacks; both a click and end() lead to the session's own end, whose
 * onEnd callback clears session_. Releasing the session is put off to the main queue, because it
 * is still running its own code when it reports back.
 */
#include "app/items/FeedingController.h"

#include "app/items/FoodManager.h"
#include "app/senses/PetSounds.h"
#include "app/world/World.h"
#include "kit/sprites/GlyphCache.h"

namespace px {

FeedingController::FeedingController(FoodManager& food, CaptureScreens& screens, MainQueue& queue,
                                     OverlayHost& overlays, World& world, TextRenderer* text,
                                     PetSounds* sounds)
    : food_(food), screens_(screens), queue_(queue), overlays_(overlays), world_(world), text_(text),
      sounds_(sounds) {}

FeedingController::~FeedingController() {
    *alive_ = false;
}

PixelImagePtr FeedingController::cursorImage() {
    // Built on the first call and kept from then on, including a null result.
    static PixelImagePtr image = []() -> PixelImagePtr {
        auto glyph = GlyphCache::image(Glyph::treat);
        if (!glyph)
            return nullptr;
        auto out = std::make_shared<PixelImage>();
        out->width = glyph->width * 3;
        out->height = glyph->height * 3;
        out->argb.resize(std::size_t(out->width) * std::size_t(out->height));
        // Nearest-neighbour enlargement: output pixel (4, 7) reads glyph pixel (1, 2).
        for (int y = 0; y < out->height; ++y)
            for (int x = 0; x < out->width; ++x)
                out->argb[std::size_t(y) * out->width + x] =
                    glyph->argb[std::size_t(y / 3) * glyph->width + x / 3];
        return out;
    }();
    return image;
}

void FeedingController::begin() {
    if (session_)
        return;
    if (stopLaser)
        stopLaser();
    CaptureSession::Spec spec;
    spec.hint = hint;
    spec.idleTimeout = idleTimeout;
    if (auto image = cursorImage()) {
        spec.cursor = CaptureLook::Cursor::image;
        spec.cursorImage = image;
        spec.hotX = image->width / 2;
        spec.hotY = image->height / 2;
    }
    // alive_ dies with the controller, so a queued end or a late onEnd finds the weak pointer
    // expired and leaves the members alone.
    std::weak_ptr<bool> alive = alive_;
    spec.onClick = [this, alive](Point at) {
        food_.drop(at, 3);
        if (sounds_)
            sounds_->system("Pop", 1.0f);
        // One click feeds once: the session ends once the click is fully handled.
        queue_.post([this, alive] {
            if (!alive.expired())
                end();
        });
    };
    // Moving session_ out makes active() false at once, while the queued lambda keeps the object
    // alive until its turn.
    spec.onEnd = [this, alive] {
        if (alive.expired())
            return;
        // Dropped on the next turn: the session is still inside its own end() here.
        auto keep = std::move(session_);
        session_.reset();
        queue_.post([keep] {});
    };
    session_ = std::make_shared<CaptureSession>(std::move(spec), screens_, queue_, overlays_, text_,
                                                world_.mainScreen());
    session_->open();
}

void FeedingController::end() {
    if (session_)
        session_->end();
}

} // namespace px
