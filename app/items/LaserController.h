#pragma once
#include "app/items/CaptureSession.h"
#include "app/items/LaserDotView.h"
#include "app/world/ItemWindow.h"
#include "kit/core/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

class AppSettings;
class Cat;
class MainQueue;
class OverlayHost;
class Random;
class TextRenderer;
class World;

// The laser pointer: a glowing red dot on the desktop for the pets to chase. In automatic mode
// the dot runs by itself for 40 to 60 s, picking its next spot near the pets (now and then up
// onto a window's title bar or up a wall while a cat plays); in manual mode it follows the mouse
// while a capture holds the pointer. The frame loop moves it; the pets read the mode and the dot.
class LaserController {
  public:
    enum class Mode { off, automatic, manual };

    struct Collaborators {
        OverlayHost& overlays;
        World& world;
        const AppSettings& settings;
        Random& random;
        CaptureScreens& screens;
        MainQueue& queue;
        TextRenderer* text = nullptr;
        // The roster's pets, outside ones included, in roster order.
        std::function<std::vector<Cat*>()> pets;
        // The event log.
        std::function<void(std::string_view)> note;
        // Ends the treat mode when it runs.
        std::function<void()> endTreatMode;
        // Where the mouse is now (world coordinates).
        std::function<Point()> mouse;
    };

    static constexpr const char* hint =
        "Bewege die Maus \u2013 die Katzen jagen den Punkt  \u00B7  Esc oder Rechtsklick: fertig";
    static constexpr double manualTimeout = 60;

    explicit LaserController(Collaborators c);
    ~LaserController();
    LaserController(const LaserController&) = delete;
    LaserController& operator=(const LaserController&) = delete;

    static LaserController& shared();

    // A run of the dot by itself; whatever ran before stops first.
    void startAuto();
    // The dot follows the mouse until Esc, Return, a right click or a minute without movement.
    void startManual();
    // Switches the laser off and takes the dot away; nothing when it is off.
    void stop();
    // The frame step of an unpaused frame: the laser's clock, the end of an automatic run, the
    // dot's move and its window.
    void tick(double dt);

    bool on() const { return mode != Mode::off; }
    // The dot's window while the laser is on.
    OverlayWindow* dotWindow() { return dotWindow_ ? &dotWindow_->overlay() : nullptr; }

    Mode mode = Mode::off;
    Point dot;
    double time = 0;
    double autoEnd = 0;
    Point target;
    double speed = 600;
    double pause = 0;
    LaserDotView dotView;

  private:
    void showDot();
    void placeDot();
    void moveAuto(double dt);
    void chooseTarget();
    std::vector<Cat*> visiblePets() const;
    // The height 2 points above which a target at x rests, seen from a pet at height y.
    double groundAt(double x, double petY) const;

    Collaborators c_;
    std::unique_ptr<ItemWindow> dotWindow_;
    std::shared_ptr<CaptureSession> session_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
