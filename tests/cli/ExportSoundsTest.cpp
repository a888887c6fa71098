// The voice export as a user runs it from the command line.
#include "tests/cli/Program.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the built program with --export-sounds in a fresh temporary folder and judges it by exit
// status, printed output and the files left on disk. The first test reads the waves back as raw
// bytes, checks the 44-byte header with the little-endian readers, then holds length and peak
// against expected ranges. The second covers the default folder and two places that must fail. The
// readers check no bounds, so a file's size is asserted before they are called.
std::uint32_t u32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}
// Without the casts a byte such as 0xAC could be sign-extended; with them 0x44, 0xAC gives 0xAC44.
std::uint16_t u16(const std::string& b, std::size_t at) {
    return std::uint16_t(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

const char* const cats[] = {"nelo", "trixa", "wumbi"};
const char* const voices[] = {"meow", "mew", "mrraow", "mia", "trill", "hiss", "bark", "whine", "purr"};

// Shortest and longest length in seconds each sound can have at pitch factors 0.84 … 1.17.
struct Span {
    double lo, hi;
};
// A name without a branch of its own gets the purr's span, so a voice added to the list above
// needs one here too.
Span lengthOf(const std::string& v) {
    if (v == "meow")
        return {0.62 * 0.85, 0.62 * 1.15};
    if (v == "mew")
        return {0.3 * 0.85, 0.3 * 1.15};
    if (v == "mrraow")
        return {0.95 * 0.9, 0.95 * 1.1};
    if (v == "mia")
        return {0.45 * 0.88, 0.45 * 1.12};
    if (v == "trill")
        return {0.4 * 0.9, 0.4 * 1.1};
    if (v == "hiss")
        return {0.75 * 0.85, 0.75 * 1.15};
    if (v == "bark")
        return {0.2 * 0.88, 0.2 * 1.12};
    if (v == "whine")
        return {0.85 * 0.88, 0.85 * 1.12};
    // The larger factor gives the shorter sound: about 2.13 s at 1.17, 2.51 s at 0.84.
    return {2.3 / std::sqrt(1.17), 2.3 / std::sqrt(0.84)}; // purr
}

} // namespace

TEST(ExportSounds, WritesTwentySevenMonoSixteenBitWavesThatNeverClip) {
    px::test::TempDir dir("px-cli");
    const auto r = px::test::runProgram(dir.path, {"--export-sounds", "deep/er/sounds"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    const fs::path folder = dir.path / "deep" / "er" / "sounds";
    int files = 0;
    for (auto& e : fs::directory_iterator(folder)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 27);
    for (auto cat : cats) {
        for (auto voice : voices) {
            const std::string name = std::string(cat) + "-" + voice + ".wav";
            const std::string b = px::test::readFile(folder / name);
            // A missing file reads as an empty string and stops here, before the header reads
            // index bytes up to 43.
            ASSERT_GE(b.size(), 44u) << name;
            EXPECT_EQ(b.substr(0, 4), "RIFF") << name;
            EXPECT_EQ(u32(b, 4), b.size() - 8) << name;
            EXPECT_EQ(b.substr(8, 8), "WAVEfmt ") << name;
            EXPECT_EQ(u32(b, 16), 16u) << name;
            EXPECT_EQ(u16(b, 20), 1) << name; // linear PCM
            EXPECT_EQ(u16(b, 22), 1) << name; // mono
            EXPECT_EQ(u32(b, 24), 44100u) << name;
            EXPECT_EQ(u32(b, 28), 88200u) << name;
            EXPECT_EQ(u16(b, 32), 2) << name;
            EXPECT_EQ(u16(b, 34), 16) << name;
            EXPECT_EQ(b.substr(36, 4), "data") << name;
            const std::uint32_t bytes = u32(b, 40);
            ASSERT_EQ(bytes, b.size() - 44) << name;
            // Two bytes a sample: 54684 bytes are 27342 samples, or 0.62 s.
            const double seconds = bytes / 2 / 44100.0;
            const Span span = lengthOf(voice);
            EXPECT_GE(seconds, span.lo - 0.001) << name;
            EXPECT_LE(seconds, span.hi + 0.001) << name;
            int peak = 0;
            // Samples are signed, hence the int16_t; widening to int before abs lets -32768 count
            // as 32768, so clipping on the negative side fails the check below too.
            for (std::size_t i = 44; i + 1 < b.size(); i += 2)
                peak = std::max(peak, std::abs(int(std::int16_t(u16(b, i)))));
            EXPECT_LT(peak, 32767) << name << ": clipped";
            // Normalised to 0.8 (hiss), 0.85 (voices) or 0.9 (purr) of full scale.
            EXPECT_GT(peak, int(0.79 * 32767)) << name;
            // The bounds come to 25885 and 29817, a little outside the 0.8 and 0.9 peaks.
            EXPECT_LT(peak, int(0.91 * 32767)) << name;
        }
    }
}

TEST(ExportSounds, DefaultsToSoundExportAndFailsAloneInAnUnwritablePlace) {
    px::test::TempDir dir("px-cli");
    auto r = px::test::runProgram(dir.path, {"--export-sounds"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(dir.path / "sound-export" / "wumbi-purr.wav"));

    // A folder below a plain file cannot be made: nothing is written, the error stands alone.
    std::ofstream(dir.path / "plain") << "x";
    r = px::test::runProgram(dir.path, {"--export-sounds", "plain/sounds"});
    EXPECT_EQ(r.status, 1);
    // Has to come before the one-line check: for empty output both find() and size() - 1 give
    // npos, and that check would pass.
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
    EXPECT_NE(r.out.find("plain/sounds"), std::string::npos) << r.out;
    // rfind with position 0 matches only at the very start of the output.
    EXPECT_EQ(r.out.rfind("Export", 0), std::string::npos) << "the error alone: " << r.out;

    // A folder that exists but cannot be written to fails at its first file.
    fs::create_directory(dir.path / "locked");
    fs::permissions(dir.path / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    r = px::test::runProgram(dir.path, {"--export-sounds", "locked"});
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("nelo-meow.wav"), std::string::npos) << r.out;
    }
    fs::permissions(dir.path / "locked", fs::perms::owner_all);
}
