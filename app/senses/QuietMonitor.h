#pragma once
#include "kit/core/Geometry.h"
#include "kit/core/MainQueue.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace px {

class AppSettings;
class CaptureDevices;
class Environment;
class PetReactions;
class Screens;
class WindowList;

// Keeps the pets from disturbing a call and from drawing over a full-screen application. Every
// 2 s it asks whether a camera or a microphone is in use and which screens a full-screen window
// of the frontmost application covers; the rest of the program reads inCall() and hides().
// Main thread only.
class QuietMonitor {
  public:
    static constexpr double period = 2.0;

    struct Collaborators {
        CaptureDevices& devices;
        WindowList& windowList;
        Screens& screens;
        MainQueue& queue;
        const AppSettings& settings;
        const Environment& environment;
        // Windows of this process never count as full screen.
        std::int32_t myPID = 0;
        // Where the "call ..." and "fullscreen ..." lines go (the roster's event log).
        std::function<void(std::string_view)> note;
    };

    explicit QuietMonitor(Collaborators c);
    ~QuietMonitor();
    QuietMonitor(const QuietMonitor&) = delete;
    QuietMonitor& operator=(const QuietMonitor&) = delete;
    static QuietMonitor& shared();

    // Stops the timers (before the program's main queue goes away at exit).
    void stop();

    // Polls at once, then every 2 s; a second start replaces the first timer.
    void start();
    // Who is calmed when a call starts; null until the roster exists.
    void setPets(PetReactions* pets) { pets_ = pets; }

    // A camera or an audio input is running (or "PX_FAKE_CALL" is set).
    bool inCall() const { return inCall_; }
    // The frames of the screens covered by a full-screen window, each once.
    const std::vector<Rect>& fullscreen() const { return fullscreen_; }
    // Whether something at p must not be drawn now: it lies on a covered screen (with 2 points to
    // spare on every side) while the hideInFullscreen setting is on.
    bool hides(Point p) const;

    // Measures both states and publishes what changed.
    void poll();

  private:
    bool measureCall();
    std::vector<Rect> measureFullscreen();

    CaptureDevices& devices_;
    WindowList& windowList_;
    Screens& screens_;
    MainQueue& queue_;
    const AppSettings& settings_;
    const Environment& environment_;
    std::int32_t myPID_;
    std::function<void(std::string_view)> note_;
    PetReactions* pets_ = nullptr;

    bool inCall_ = false;
    std::vector<Rect> fullscreen_;
    std::optional<TimerId> timer_;
};

} // namespace px
