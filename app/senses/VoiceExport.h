#pragma once
#include "kit/core/Error.h"

#include <filesystem>

namespace px {

class Random;

// Writes every voice and the purr of the three default cats as WAV files into a folder, for
// listening to them outside the program: nelo-meow.wav … wumbi-purr.wav, 27 files.
namespace VoiceExport {

// Creates the folder with its missing parents, then writes the files in order; the first
// failure ends the export (files already written stay). Each voice file is one of the voice's
// variants, drawn from `random`.
Result<void> exportTo(const std::filesystem::path& folder, Random& random);

} // namespace VoiceExport
} // namespace px
