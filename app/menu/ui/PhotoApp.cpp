/*
 * Takes the desktop photo and hands the pets' menus their actions. One PhotoStudio, built on first
 * use, is given callbacks that read the shared managers when they run, draw the polaroid through
 * PhotoArt, and save, copy or show the result. Pictures travel between the callbacks as PixelImage
 * and become Qt images only inside them. install() wraps the start of the roster so that the menu
 * targets are set right after it has run. Both public entry points do nothing when there are no
 * overlays.
 */
#include "app/menu/ui/PhotoApp.h"

#include "app/core/AppParts.h"
#include "app/core/AppSettings.h"
#include "app/core/EventLog.h"
#include "app/core/PetVisibility.h"
#include "app/core/Services.h"
#include "app/items/FeedingController.h"
#include "app/items/GiftManager.h"
#include "app/items/LaserController.h"
#include "app/items/PropManager.h"
#include "app/items/Toy.h"
#include "app/items/ToyManager.h"
#include "app/menu/PhotoBooth.h"
#include "app/menu/PhotoStudio.h"
#include "app/menu/PhotoToast.h"
#include "app/menu/ui/PhotoArt.h"
#include "app/pet/Cat.h"
#include "app/roster/CatManager.h"
#include "app/senses/DayClock.h"
#include "app/senses/Sound.h"
#include "app/sprites/ui/PngFile.h"
#include "app/world/SunSpot.h"
#include "app/world/World.h"
#include "kit/core/Log.h"
#include "kit/props/GiftArt.h"
#include "kit/props/ToyArt.h"
#include "platform/Desktop.h"
#include "platform/Screens.h"

#include <QApplication>
#include <QStandardPaths>

#include <cmath>
#include <ctime>
#include <fstream>
#include <string>

namespace px {

namespace {

std::tm localNow() {
    const double now = services().wallClock ? services().wallClock->now() : double(std::time(nullptr));
    // Casting a value that is not finite to time_t is undefined, so the system's time steps in for
    // such a reading.
    const std::time_t t = std::isfinite(now) ? std::time_t(now) : std::time(nullptr);
    std::tm local{};
    // localtime_r() fills the caller's struct, where localtime() would write to one shared by the
    // whole process.
    localtime_r(&t, &local);
    return local;
}

// The user's pictures folder as the desktop names it (the XDG user directory), else ~/Pictures.
std::filesystem::path picturesFolder() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!dir.isEmpty())
        return dir.toStdString();
    // Without HOME the result is a Pictures folder below the working directory.
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / "Pictures";
}

// The program that owns a window, by the name its process goes by.
std::optional<std::string> appName(std::uint32_t window) {
    const auto w = World::shared().window(window);
    if (!w || w->pid <= 0)
        return std::nullopt;
    // Linux keeps the process name here and cuts it to 15 characters, so a long program name comes
    // back shortened. If the process has ended in the meantime, the read fails and the photo gets
    // no name for that window.
    std::ifstream in("/proc/" + std::to_string(w->pid) + "/comm");
    std::string name;
    if (!std::getline(in, name) || name.empty())
        return std::nullopt;
    return name;
}

// The toys as the photo draws them: the box whole (and its front over the pets in it), the yarn and
// the cup, then the ball over everything.
void addToys(PhotoBooth::Scene& scene) {
    for (const auto& [kind, toy] : ToyManager::shared().toys()) {
        if (!toy || toy->hidden())
            continue;
        const SpriteFramePtr frame = toy->frame();
        if (!frame)
            continue;
        const Rect place = PhotoBooth::toyPlace(toy->body.pos, toy->px(), frame->width(), frame->height());
        // The ball gets a slot of its own and skips the list of toys, so it is not entered twice.
        if (kind == ToyKind::ball) {
            scene.ball = PhotoBooth::Layer{frame->image(true), place};
            continue;
        }
        scene.toys.push_back({frame->image(true), place});
        // The second box frame takes the same rectangle as the whole box, so the two pictures line
        // up exactly.
        if (kind == ToyKind::box && ToyArt::box().size() > 1 && ToyArt::box()[1])
            scene.boxFront = PhotoBooth::Layer{ToyArt::box()[1]->image(true), place};
    }
}

// The gifts over everything, in the order they came; each kind's picture is painted once.
void addGifts(PhotoBooth::Scene& scene, double scale) {
    for (const auto& gift : GiftManager::shared().gifts()) {
        if (!gift || gift->hidden())
            continue;
        PixelImagePtr picture = GiftArt::image(gift->kind, false);
        if (!picture)
            continue;
        scene.gifts.push_back(
            {picture, PhotoBooth::giftPlace(gift->body.pos, scale, picture->width, picture->height)});
    }
}

// The kind of the gift in this pet's mouth.
std::optional<GiftKind> giftCarriedBy(const Cat& pet) {
    // The first gift that names this pet decides; later ones are not looked at.
    for (const auto& gift : GiftManager::shared().gifts())
        if (gift && gift->carriedBy == pet.id)
            return gift->kind;
    return std::nullopt;
}

// Built on the first call and kept until the program ends. services().random is dereferenced while
// it is built, so it must be set before the first photo. The callbacks look up their services and
// settings each time they run.
PhotoStudio& studio() {
    static PhotoStudio studio({
        .pets = [] { return CatManager::shared().pets(); },
        .random = *services().random,
        .facts =
            [] {
                PhotoBooth::Facts f;
                f.scale = AppSettings::shared()->pixelScale();
                f.hour = DayClock::hour();
                // The pointer is fetched once per set of facts and captured by inSun, so the facts
                // must not be used after that sun spot is gone. With no sun spot, no point counts
                // as sunny.
                const SunSpot* sun = CatManager::shared().sunSpot();
                f.inSun = [sun](Point p) { return sun && sun->covers(p); };
                f.appName = appName;
                f.holdsBall = [](const Cat& pet) { return pet.holdsBall(); };
                f.gift = giftCarriedBy;
                return f;
            },
        .scene =
            [](const Rect& region, const std::vector<Cat*>& shot, const Cat& focus) {
                const PhotoStudio::Live live{World::shared(), CatManager::shared().sunSpot(),
                                             &PropManager::shared(), addToys};
                const double scale = AppSettings::shared()->pixelScale();
                PhotoBooth::Scene scene =
                    PhotoStudio::liveScene(live, region, shot, focus, scale, DayClock::hour());
                // The gifts are not among the live sources passed above, so they are added to the
                // finished scene here.
                addGifts(scene, scale);
                return scene;
            },
        .polaroid =
            [](const PixelImage& picture, const std::string& caption) {
                // Both conversions copy, so the result owns its pixels. A card that could not be
                // made is a null image, and fromQImage() turns that into a null pointer.
                return PhotoArt::fromQImage(
                    PhotoArt::polaroid(PhotoArt::toQImage(picture), caption, localNow()));
            },
        .save = [](const PixelImage& polaroid) -> std::optional<std::filesystem::path> {
            const QByteArray png = PngFile::encode(PhotoArt::toQImage(polaroid));
            // No path is returned both for an empty encoding and for a failed write; only the
            // failed write is logged. The toast callback accepts a missing file.
            if (png.isEmpty())
                return std::nullopt;
            // The view points into png, which lives until this callback returns, so nothing is
            // copied for the write.
            auto saved = PhotoBooth::save(std::string_view(png.constData(), std::size_t(png.size())),
                                          picturesFolder() / "Purrmanorix", localNow());
            if (!saved) {
                log::warn("photo not saved: " + saved.error().describe());
                return std::nullopt;
            }
            return *saved;
        },
        .copy =
            [](const PixelImage& polaroid) {
                // Half the pixels in points: it pastes sharp on a dense screen.
                if (Desktop* desktop = services().desktop)
                    desktop->copyImage(polaroid, {double(polaroid.width / 2), double(polaroid.height / 2)});
            },
        .shutter =
            [] {
                // A volume of 0.01 or less counts as muted.
                if (AppSettings::shared()->soundVolume > 0.01)
                    Sound::shared().system("Tink", 0.5f);
            },
        .toast =
            [](PixelImagePtr polaroid, std::optional<std::filesystem::path> file) {
                if (!polaroid || !services().overlays)
                    return;
                const QImage face = PhotoArt::toastFace(PhotoArt::toQImage(*polaroid));
                PhotoToast::Collaborators c{*services().overlays, *services().mainQueue,
                                            []() -> std::optional<Rect> {
                                                // Looked up at each call rather than captured.
                                                // Without a main screen there is no frame to give.
                                                if (Screens* screens = services().screens)
                                                    if (auto main = screens->mainScreen())
                                                        return main->visibleFrame;
                                                return std::nullopt;
                                            },
                                            [](const std::filesystem::path& f) {
                                                if (Desktop* desktop = services().desktop)
                                                    desktop->reveal(f);
                                            }};
                // The size handed over is that of the polaroid itself, not of the face, which
                // already includes its margins and its tilt.
                PhotoToast::show(std::move(c), PhotoArt::fromQImage(face),
                                 {double(polaroid->width), double(polaroid->height)}, std::move(file));
            },
        .beep = [] { QApplication::beep(); },
        .note = [](std::string_view text) { EventLog::note(text); },
    });
    return studio;
}

// What the pets' menus reach in the household.
class HouseholdTargets final : public PetMenuTargets {
  public:
    void beginFeeding() override { FeedingController::shared().begin(); }
    void throwBall() override { ToyManager::shared().throwBallFromMenu(); }
    // The photo waits for the menu to be gone.
    void takePhoto() override {
        // Going through PhotoApp::snap() means that the overlays are checked again when the posted
        // work runs, not when the menu was clicked.
        services().mainQueue->post([] { PhotoApp::snap(); });
    }
    void hide(const std::string& profileId) override { PetVisibility::shared().set(profileId, false); }
    void startLaser() override { LaserController::shared().startAuto(); }
    void come(PetId dog) override {
        // The menu names the pet by its id, so a pet that has left since the menu opened is simply
        // not found and nothing happens.
        if (Cat* pet = CatManager::shared().find(dog))
            pet->comeFromMenu();
    }
    void command(PetId dog, const std::string& raw) override {
        if (Cat* pet = CatManager::shared().find(dog))
            pet->commandFromMenu(raw);
    }
};

} // namespace

void PhotoApp::snap() {
    // Tested before studio() is called, so without overlays the studio is not even built.
    if (!services().overlays)
        return;
    studio().snap();
}

void PhotoApp::install(AppParts& parts) {
    if (!services().overlays)
        return;
    // The former start function is moved into the new one before the assignment replaces it, so it
    // is neither lost nor called by itself in a loop. It runs first, because the targets are to be
    // set on a roster that has started.
    parts.startRoster = [start = std::move(parts.startRoster)] {
        if (start)
            start();
        // Static because the context keeps a bare pointer to it, which must stay good after this
        // function has returned.
        static HouseholdTargets targets;
        CatManager::shared().context().menuTargets = &targets;
    };
}

} // namespace px
