/*
 * Renders the voices and the purr of each default cat at that cat's pitch and writes them out as
 * WAV files, cat by cat. An error from any step goes straight back to the caller.
 */
#include "app/senses/VoiceExport.h"
#include "app/senses/Sound.h"
#include "app/senses/VoiceCache.h"
#include "app/senses/WavFile.h"
#include "kit/model/CatProfile.h"

#include <string>
#include <system_error>

namespace px {

Result<void> VoiceExport::exportTo(const std::filesystem::path& folder, Random& random) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return fail("File", ec.value(), "cannot create folder \"" + folder.string() + "\": " + ec.message());
    // Shared by all the cats, so equal pitch keys reuse a purr loop. Each voice draws its variant
    // from the caller's random, which the export therefore advances.
    VoiceCache cache(random);
    for (const CatProfile& cat : CatProfile::defaults()) {
        const double pitch = Sound::pitch(cat);
        for (Voice v : voice::allCases) {
            const auto name = cat.id + "-" + std::string(voice::toString(v)) + ".wav";
            if (auto r = wav::write(*cache.buffer(v, pitch), folder / name); !r)
                return r;
        }
        if (auto r = wav::write(*cache.purrLoop(pitch), folder / (cat.id + "-purr.wav")); !r)
            return r;
    }
    return {};
}

} // namespace px
