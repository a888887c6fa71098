/*
 * Decodes a photo into a small canvas and passes it on to the coat analysis. The checks go from
 * cheap to costly: the file's type, the size its header claims, then the decoding itself, and a
 * failure at one of these steps gives an empty result.
 */
#include "app/sprites/ui/PhotoReader.h"

#include "kit/core/Log.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <span>
#include <system_error>

namespace px::PhotoReader {

std::optional<PixelCanvas> thumbnail(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    QImageReader reader(QString::fromStdString(file.string()));
    reader.setAllocationLimit(allocationLimitMB);
    reader.setAutoTransform(true);
    // The format comes from the file's bytes and not its extension. This has to be set before
    // size(), which already reads the header.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // Widened before multiplying: 65500 x 65500 is 4290250000, which does not fit a 32-bit int.
    if (size.isValid() && std::int64_t(size.width()) * size.height() > maxPhotoPixels) {
        log::warn("photo " + file.string() + " not read: its header claims " + std::to_string(size.width()) +
                  " x " + std::to_string(size.height()) + " pixels, more than the " +
                  std::to_string(maxPhotoPixels) + " a photo may have");
        return std::nullopt;
    }
    // Scaling while decoding keeps a 50-megapixel photo from being held whole; the longer side is
    // the same before and after the orientation is applied.
    if (size.isValid() && std::max(size.width(), size.height()) > CatLooks::thumbnailSide)
        reader.setScaledSize(
            size.scaled(CatLooks::thumbnailSide, CatLooks::thumbnailSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Catches an image whose header gave no size, so that no scaled decoding could be requested;
    // smaller images are never enlarged.
    if (std::max(image.width(), image.height()) > CatLooks::thumbnailSide)
        image = image.scaled(CatLooks::thumbnailSide, CatLooks::thumbnailSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    // This format has 32 bits per pixel, which the word access below depends on. The conversion
    // gives a null image when memory runs out.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    const auto* words = reinterpret_cast<const std::uint32_t*>(image.constBits());
    // Rows are stepped by the stride and not the width, since the two may differ.
    const std::size_t strideWords = std::size_t(image.bytesPerLine()) / 4;
    return PixelCanvas::fromPremultipliedARGB32(image.width(), image.height(),
                                                std::span(words, strideWords * std::size_t(image.height())),
                                                strideWords);
}

std::optional<CatLooks::PhotoResult> fromPhoto(const std::filesystem::path& file) {
    auto image = thumbnail(file);
    if (!image)
        return std::nullopt;
    return CatLooks::analyze(*image);
}

} // namespace px::PhotoReader
