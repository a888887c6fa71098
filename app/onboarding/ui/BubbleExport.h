#pragma once
#include "kit/core/Error.h"

#include <filesystem>

namespace px::BubbleExport {

// The two speech bubbles of the introduction as pictures: bubble0.png, the first cat saying hello
// with its character (tail down), and bubble1.png, the hint about the menu (tail up). The folder
// is made when missing. A folder that cannot be made, or a bubble that cannot be drawn or written,
// is an error.
Result<void> exportTo(const std::filesystem::path& folder);

} // namespace px::BubbleExport
