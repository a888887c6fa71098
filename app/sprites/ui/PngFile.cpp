/*
 * Encodes an image to PNG in memory and writes bytes to disk, as two separate steps.
 */
#include "app/sprites/ui/PngFile.h"

#include <QBuffer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace px::PngFile {

QByteArray encode(const QImage& image) {
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may leave part of the data behind, and callers know a failure by the empty
    // result.
    if (!image.save(&buffer, "PNG"))
        bytes.clear();
    return bytes;
}

Result<void> write(const QByteArray& data, const std::filesystem::path& path) {
    auto failed = [&path](int e) { return fail("POSIX", e, "cannot write " + path.string() + ": " + std::strerror(e)); };
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return failed(errno);
    if (std::fwrite(data.constData(), 1, std::size_t(data.size()), file.get()) != std::size_t(data.size()))
        return failed(errno);
    // Released first so that the pointer does not close the file a second time. The result matters
    // because buffered bytes may be written only now.
    if (std::fclose(file.release()) != 0)
        return failed(errno);
    return {};
}

} // namespace px::PngFile
