#pragma once
#include "app/world/CloudView.h"
#include "app/world/ItemWindow.h"
#include "kit/core/Geometry.h"
#include "kit/core/MainQueue.h"
#include "platform/CaptureScreens.h"
#include "platform/Screens.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace px {

class TextRenderer;

// A full-screen click capture: the next clicks (and, for the manual laser, movements) of the user
// go to its owner as world points instead of to the applications below. It ends after a spell
// without input, on Esc, Return or a right click, or when its owner ends it; its owner hears of
// every end exactly once.
class CaptureSession {
  public:
    struct Spec {
        std::string hint;
        CaptureLook::Cursor cursor = CaptureLook::Cursor::crosshair;
        PixelImagePtr cursorImage;
        int hotX = 0, hotY = 0;
        double idleTimeout = 25;
        std::function<void(Point)> onClick;
        // Absent: movements are not reported and do not count as input.
        std::function<void(Point)> onMove;
        std::function<void()> onEnd;
    };

    // The hint is shown as an overlay of `overlays` near the top of `mainScreen` (none: no hint).
    CaptureSession(Spec spec, CaptureScreens& screens, MainQueue& queue, OverlayHost& overlays,
                   TextRenderer* text, std::optional<Screen> mainScreen);
    // Ends the session (without calling onEnd when it never ended: its owner is going).
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // Lays the capture over the screens and starts the idle timer. While another program holds the
    // pointer it tries again every `takeInterval` seconds; after `takeAttempts` tries it ends.
    void open();
    // Restarts the idle period.
    void poke();
    void end();
    bool ended() const { return ended_; }
    bool isOpen() const { return surface_ != nullptr; }

    // Where the hint pill goes: centred, its top edge 18 points below the top of the work area.
    static Rect hintFrame(const Screen& main, double width, double height);
    // The hint pill: white semibold 14 pt text on a dark rounded pill, 18 pt of padding beside
    // the text and 8 pt above and below.
    static PixelImagePtr hintPicture(TextRenderer& text, std::string_view hint);

    static constexpr int takeAttempts = 20;
    static constexpr double takeInterval = 0.1;

  private:
    void take(int attempt);
    void handle(const CaptureEvent& e);

    Spec spec_;
    CaptureScreens& screens_;
    MainQueue& queue_;
    OverlayHost& overlays_;
    TextRenderer* text_;
    std::optional<Screen> mainScreen_;
    std::unique_ptr<ItemWindow> hintWindow_;
    std::unique_ptr<CloudView> hintView_;
    std::unique_ptr<CaptureSurface> surface_;
    std::optional<TimerId> idleTimer_;
    std::optional<TimerId> retryTimer_;
    bool ended_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace px
