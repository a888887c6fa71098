#pragma once
#include <filesystem>
#include <string>
#include <unistd.h>

namespace px::test {

// A fresh folder under /tmp for one test, removed with everything in it afterwards.
struct TempDir {
    std::filesystem::path path;

    explicit TempDir(const std::string& prefix = "px") {
        std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
        path = std::filesystem::canonical(::mkdtemp(tmpl.data()));
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

} // namespace px::test
