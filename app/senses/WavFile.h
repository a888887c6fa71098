#pragma once
#include "kit/core/Error.h"

#include <filesystem>
#include <span>

namespace px::wav {

// Writes mono float samples at 44 100 Hz as a RIFF/WAVE file of 16-bit PCM. The file is
// flushed and closed before success is reported, so a full disk is an error.
Result<void> write(std::span<const float> samples, const std::filesystem::path& path);

} // namespace px::wav
