#include "app/shell/App.h"

#include <cstdio>

namespace px {

int App::runJob(const Job& job) {
    switch (job.kind) {
    case JobKind::analyzePhoto:
        // Cannot fail: one line per photo, none read yet.
        for (const auto& p : job.photos)
            std::printf("%s: nothing\n", p.c_str());
        return 0;
    case JobKind::exportBubbles:
        return 0;
    default:
        std::printf("Export fehlgeschlagen: not available in this build\n");
        return 1;
    }
}

} // namespace px
