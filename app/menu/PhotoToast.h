#pragma once
#include "kit/core/Geometry.h"
#include "kit/core/MainQueue.h"
#include "kit/sprites/PixelImage.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace px {

class OverlayHost;
class OverlayWindow;

// The small tilted picture of a new photo that slides down from the top of the screen, stays a
// few seconds and fades out; a click on it shows the saved file in the file manager. There is at
// most one: the next photo's toast replaces it at once.
class PhotoToast {
  public:
    struct Collaborators {
        OverlayHost& overlays;
        MainQueue& queue;
        // The visible frame of the main screen (world coordinates); none without screens.
        std::function<std::optional<Rect>()> visibleFrame;
        // Shows the file in the file manager.
        std::function<void(const std::filesystem::path&)> reveal;
    };

    static constexpr double width = 330;  // points
    static constexpr double tick = 1.0 / 60;
    static constexpr double slideTime = 0.45;
    static constexpr double fadeFrom = 4.5;
    static constexpr double life = 5;

    // Shows the toast for a polaroid of `polaroidSize` pixels: `picture` is the toast's whole
    // face (width x height points, one pixel a point), `file` the saved photo, if it was saved.
    static void show(Collaborators c, PixelImagePtr picture, Size polaroidSize,
                     std::optional<std::filesystem::path> file);
    // The toast on screen, if any.
    static PhotoToast* current();
    // The toast's height for a polaroid of that size: the thumbnail 300 points wide, 15 around.
    static double height(Size polaroidSize);

    ~PhotoToast();
    PhotoToast(const PhotoToast&) = delete;
    PhotoToast& operator=(const PhotoToast&) = delete;

    OverlayWindow& window() { return *window_; }
    double time() const { return t_; }
    const std::optional<std::filesystem::path>& file() const { return file_; }
    // A click: reveals the file (when there is one) and closes the toast.
    void click();

  private:
    PhotoToast(Collaborators c, PixelImagePtr picture, Size size, std::optional<std::filesystem::path> file);
    void step();
    // Takes the toast off the screen and ends it.
    void close();

    Collaborators c_;
    std::unique_ptr<OverlayWindow> window_;
    std::optional<std::filesystem::path> file_;
    std::optional<TimerId> timer_;
    double t_ = 0;
    double startY_ = 0;
    double targetY_ = 0;
};

} // namespace px
