#include "app/senses/WavFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace px::wav {

namespace {

constexpr std::uint32_t rate = 44100;

void put16(std::vector<unsigned char>& b, std::uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}
void put32(std::vector<unsigned char>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back((v >> (8 * i)) & 0xFF);
}
void putTag(std::vector<unsigned char>& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}

std::unexpected<Error> failed(int e, const std::filesystem::path& path) {
    return fail("POSIX", e, "cannot write " + path.string() + ": " + std::strerror(e));
}

} // namespace

Result<void> write(std::span<const float> samples, const std::filesystem::path& path) {
    // The RIFF sizes are 32-bit.
    if (samples.size() > (0xFFFFFFFFull - 36) / 2)
        return fail("WAV", 1, "too many samples for " + path.string());
    const auto dataBytes = std::uint32_t(samples.size() * 2);
    std::vector<unsigned char> b;
    b.reserve(44 + dataBytes);
    putTag(b, "RIFF");
    put32(b, 36 + dataBytes);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);       // size of the format chunk
    put16(b, 1);        // linear PCM
    put16(b, 1);        // one channel
    put32(b, rate);     // frames per second
    put32(b, rate * 2); // bytes per second
    put16(b, 2);        // bytes per frame
    put16(b, 16);       // bits per sample
    putTag(b, "data");
    put32(b, dataBytes);
    for (float s : samples) {
        const float v = std::isfinite(s) ? std::min(1.0f, std::max(-1.0f, s)) : 0.0f;
        put16(b, std::uint16_t(std::int16_t(std::lround(v * 32767.0f))));
    }

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return failed(errno, path);
    errno = 0;
    const bool written = std::fwrite(b.data(), 1, b.size(), f) == b.size() && std::fflush(f) == 0;
    int e = errno;
    // Closing is where a full disk may show first; its failure counts like a failed write.
    if (std::fclose(f) != 0 && written)
        return failed(errno ? errno : EIO, path);
    if (!written)
        return failed(e ? e : EIO, path);
    return {};
}

} // namespace px::wav
