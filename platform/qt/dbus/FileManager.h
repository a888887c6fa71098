#pragma once
#include <filesystem>
#include <functional>
#include <string>

namespace px::FileManager {

// Asks the desktop's file manager (org.freedesktop.FileManager1 on the session bus, or the bus at
// `busAddress`) to show the file selected. Does not wait: `done` is told later whether it did.
void showItem(const std::filesystem::path& file, std::function<void(bool shown)> done,
              const std::string& busAddress = {});

} // namespace px::FileManager
