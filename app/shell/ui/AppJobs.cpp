#include "app/core/DebugLog.h"
#include "app/menu/ui/MenuPreviews.h"
#include "app/onboarding/ui/BubbleExport.h"
#include "app/senses/VoiceExport.h"
#include "app/shell/App.h"
#include "app/sprites/Exporter.h"
#include "app/sprites/ui/PhotoReader.h"
#include "kit/core/Environment.h"
#include "kit/core/Random.h"
#include "kit/sprites/SpriteFactory.h"
#include "kit/sprites/TailWorks.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace px {

namespace {

// A pet in the found look, resting and walking side by side on a pale green ground, four times
// enlarged. A failed write is not reported: the line already said what was found.
void writeLookPreview(const CatAppearance& look, const std::string& path) {
    CatProfile profile;
    profile.id = "photo";
    profile.name = "Foto";
    profile.appearance = look;
    profile.personality = Personality::balanced();
    const SpriteSetPtr set = SpriteFactory::build(profile, false);
    if (!set)
        return;
    const auto& idle = (*set)[AnimKind::idle].frames;
    const auto& walk = (*set)[AnimKind::walk].frames;
    if (idle.empty() || walk.empty() || !idle[0] || !walk[0])
        return;
    PixelCanvas sheet(idle[0]->width() + walk[0]->width(), idle[0]->height());
    sheet.fill(RGBA(205, 222, 205, 255));
    sheet.blit(idle[0]->canvas(), 0, 0);
    sheet.blit(walk[0]->canvas(), idle[0]->width(), 0);
    [[maybe_unused]] auto written = sheet.scaled(4).writePNG(path);
}

// One line per photo: what was found, or ": nothing" after the argument as it was given.
void analyzePhotos(const std::vector<std::string>& photos) {
    const auto previews = Environment::process().value("PX_LOOK_PNG");
    for (const std::string& arg : photos) {
        auto result = PhotoReader::fromPhoto(arg);
        if (!result) {
            std::printf("%s: nothing\n", DebugLog::escaped(arg).c_str());
            continue;
        }
        const std::string name = std::filesystem::path(arg).filename().string();
        const CatAppearance& look = result->look;
        std::printf("%s\n", DebugLog::escaped(name + ": " + result->summary + " cat=" +
                                              (result->foundCat ? "true" : "false") + " base=" + look.base +
                                              " light=" + look.secondary + " accent=" + look.accent)
                                .c_str());
        if (previews)
            writeLookPreview(look, *previews + "-" + name + ".png");
    }
}

// The picture exports draw with Qt but never show a window: they render offscreen, with or
// without a display.
std::unique_ptr<QApplication> offscreenQt() {
    if (QCoreApplication::instance())
        return nullptr;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "purrmanorix";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace

// Paths, and errors that name them, are printed escaped: a line feed in an export name must not
// split the job's one line of output.
int App::runJob(const Job& job) {
    switch (job.kind) {
    case JobKind::exportSprites:
        if (auto r = Exporter::exportAll(job.path); !r) {
            std::printf("Export fehlgeschlagen: %s\n", DebugLog::escaped(r.error().describe()).c_str());
            return 1;
        }
        std::printf("Sprites exportiert nach %s\n", DebugLog::escaped(job.path).c_str());
        return 0;
    case JobKind::exportIcon:
        if (auto r = Exporter::iconCanvas().scaled(16).writePNG(job.path); !r) {
            std::printf("Icon-Export fehlgeschlagen: %s\n", DebugLog::escaped(r.error().describe()).c_str());
            return 1;
        }
        return 0;
    case JobKind::exportMenu: {
        auto qt = offscreenQt();
        if (auto r = MenuPreviews::exportPreviews(job.path); !r) {
            std::printf("%s\n", DebugLog::escaped(r.error().describe()).c_str());
            return 1;
        }
        return 0;
    }
    case JobKind::exportBubbles: {
        auto qt = offscreenQt();
        if (auto r = BubbleExport::exportTo(job.path); !r) {
            std::printf("Bubble-Export fehlgeschlagen: %s\n", DebugLog::escaped(r.error().describe()).c_str());
            return 1;
        }
        return 0;
    }
    case JobKind::exportTails:
        if (auto r = TailWorks::exportPreview(job.path); !r) {
            std::printf("%s\n", DebugLog::escaped(r.error().describe()).c_str());
            return 1;
        }
        return 0;
    case JobKind::exportSounds:
        if (auto r = VoiceExport::exportTo(job.path, Random::shared()); !r) {
            std::printf("%s\n", DebugLog::escaped(r.error().describe()).c_str());
            return 1;
        }
        return 0;
    case JobKind::analyzePhoto:
        analyzePhotos(job.photos);
        return 0;
    default:
        // Jobs this version cannot do yet say so rather than pretend: no result, no file.
        std::fprintf(stderr, "„%s“ ist in dieser Version noch nicht verfügbar.\n",
                     std::string(switchOf(job.kind)).c_str());
        return 1;
    }
}

} // namespace px
