#include "app/senses/VoiceExport.h"
#include "app/shell/App.h"
#include "app/sprites/Exporter.h"
#include "kit/core/Random.h"
#include "kit/sprites/TailWorks.h"

#include <cstdio>

namespace px {

int App::runJob(const Job& job) {
    switch (job.kind) {
    case JobKind::exportSprites:
        if (auto r = Exporter::exportAll(job.path); !r) {
            std::printf("Export fehlgeschlagen: %s\n", r.error().describe().c_str());
            return 1;
        }
        std::printf("Sprites exportiert nach %s\n", job.path.c_str());
        return 0;
    case JobKind::exportIcon:
        if (auto r = Exporter::iconCanvas().scaled(16).writePNG(job.path); !r) {
            std::printf("Icon-Export fehlgeschlagen: %s\n", r.error().describe().c_str());
            return 1;
        }
        return 0;
    case JobKind::exportTails:
        if (auto r = TailWorks::exportPreview(job.path); !r) {
            std::printf("%s\n", r.error().describe().c_str());
            return 1;
        }
        return 0;
    case JobKind::analyzePhoto:
        // Cannot fail: one line per photo, none read yet.
        for (const auto& p : job.photos)
            std::printf("%s: nothing\n", p.c_str());
        return 0;
    case JobKind::exportBubbles:
        return 0;
    case JobKind::exportSounds:
        if (auto r = VoiceExport::exportTo(job.path, Random::shared()); !r) {
            std::printf("%s\n", r.error().describe().c_str());
            return 1;
        }
        return 0;
    default:
        std::printf("Export fehlgeschlagen: not available in this build\n");
        return 1;
    }
}

} // namespace px
