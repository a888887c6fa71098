#pragma once
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace px::test {

// PX_TEST_SHOTS=<folder> keeps the pictures the tests draw, to look at (in `sub` below it, when
// given). Without it the tests write none: a picture that nobody checks is no test.
inline std::optional<std::filesystem::path> testShotsFolder(const std::string& sub = {}) {
    const char* dir = std::getenv("PX_TEST_SHOTS");
    if (!dir || !*dir)
        return std::nullopt;
    std::filesystem::path folder(dir);
    if (!sub.empty())
        folder /= sub;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

} // namespace px::test
