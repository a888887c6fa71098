#pragma once
#include "kit/core/Error.h"

#include <QByteArray>
#include <QImage>

#include <filesystem>

namespace px::PngFile {

// The image as PNG bytes; empty when it cannot be encoded.
QByteArray encode(const QImage& image);
// Writes the bytes to the file, replacing one of that name.
Result<void> write(const QByteArray& data, const std::filesystem::path& path);

} // namespace px::PngFile
