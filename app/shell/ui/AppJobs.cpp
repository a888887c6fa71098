#include "app/senses/VoiceExport.h"
#include "app/shell/App.h"
#include "app/sprites/Exporter.h"
#include "app/world/DebugLog.h"
#include "kit/core/Random.h"
#include "kit/sprites/TailWorks.h"

#include <cstdio>
#include <string>

namespace px {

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
    default:
        // Jobs this version cannot do yet say so rather than pretend: no result, no file.
        std::fprintf(stderr, "„%s“ ist in dieser Version noch nicht verfügbar.\n",
                     std::string(switchOf(job.kind)).c_str());
        return 1;
    }
}

} // namespace px
