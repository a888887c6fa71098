#pragma once
#include "app/items/CaptureSession.h"

#include <functional>
#include <memory>

namespace px {

class FoodManager;
class OverlayHost;
class PetSounds;
class World;

// The treat mode: one click on the desktop throws three treats there. It runs a click capture
// that ends after the click, on Esc, Return or a right click, or after 25 s without a click.
class FeedingController {
  public:
    static constexpr const char* hint =
        "Klicke, wohin die Leckerlis fallen sollen  \u00B7  Esc oder Rechtsklick: abbrechen";
    static constexpr double idleTimeout = 25;

    FeedingController(FoodManager& food, CaptureScreens& screens, MainQueue& queue, OverlayHost& overlays,
                      World& world, TextRenderer* text, PetSounds* sounds);
    ~FeedingController();

    static FeedingController& shared();

    // Starts the treat mode; nothing while it runs already.
    void begin();
    // Ends the treat mode, if it runs.
    void end();
    bool active() const { return session_ != nullptr; }
    // Stops the laser before the treat mode starts; set by the laser when it exists.
    std::function<void()> stopLaser;

    // The treat glyph at three times its size, its hot spot in the middle; null: the crosshair.
    static PixelImagePtr cursorImage();

  private:
    FoodManager& food_;
    CaptureScreens& screens_;
    MainQueue& queue_;
    OverlayHost& overlays_;
    World& world_;
    TextRenderer* text_;
    PetSounds* sounds_;
    std::shared_ptr<CaptureSession> session_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
