#pragma once
#include "app/menu/PhotoBooth.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

class Cat;
class PropManager;
class Random;
class SunSpot;
class World;

// Taking a desktop photo: the steps from the pets on the desktop to the saved, copied and shown
// polaroid, with every outside part given, so that a test takes photos of a fake desktop.
class PhotoStudio {
  public:
    struct Collaborators {
        // Every pet, outside ones included, in roster order.
        std::function<std::vector<Cat*>()> pets;
        Random& random;
        // The scale, the hour and the other facts, as they are now.
        std::function<PhotoBooth::Facts()> facts;
        // What the photo draws of the region around the focus with the pets in the shot.
        std::function<PhotoBooth::Scene(const Rect& region, const std::vector<Cat*>& shot, const Cat& focus)> scene;
        // Mounts the picture with its caption; none when that fails.
        std::function<PixelImagePtr(const PixelImage& picture, const std::string& caption)> polaroid;
        // Saves the polaroid; the file, or none when it could not be saved.
        std::function<std::optional<std::filesystem::path>(const PixelImage& polaroid)> save;
        // Puts the polaroid on the clipboard.
        std::function<void(const PixelImage& polaroid)> copy;
        // The shutter sound.
        std::function<void()> shutter;
        std::function<void(PixelImagePtr polaroid, std::optional<std::filesystem::path> file)> toast;
        // No pet to take: the desktop's bell.
        std::function<void()> beep;
        // The event log.
        std::function<void(std::string_view)> note;
    };

    explicit PhotoStudio(Collaborators c) : c_(std::move(c)) {}

    // Takes a photo of the most interesting visible pet.
    void snap();

    // What the photo draws of the live desktop: the world's floor and windows, the sun patch, the
    // props and the pets in the shot (toys and gifts through `items`, when given).
    struct Live {
        const World& world;
        const SunSpot* sun = nullptr;
        PropManager* props = nullptr;
        // Toys, box front, ball and gifts, filled in by their managers when they exist.
        std::function<void(PhotoBooth::Scene&)> items;
    };
    static PhotoBooth::Scene liveScene(const Live& live, const Rect& region, const std::vector<Cat*>& shot,
                                       const Cat& focus, double scale, double hour);

  private:
    Collaborators c_;
};

} // namespace px
