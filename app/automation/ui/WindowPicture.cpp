/*
 * Draws a widget into a pixmap, encodes it and writes the PNG, stopping quietly at the first step
 * that yields nothing.
 */
#include "app/automation/ui/WindowPicture.h"

#include "app/sprites/ui/PngFile.h"

#include <QPixmap>
#include <QWidget>

#include <system_error>

namespace px::WindowPicture {

void makeFolder(const std::filesystem::path& folder) {
    // With an error code passed in, a failure is reported there and does not throw.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
}

void save(QWidget* content, const std::filesystem::path& folder, const std::string& name) {
    if (!content || content->width() <= 0 || content->height() <= 0)
        return;
    makeFolder(folder);
    const QPixmap picture = content->grab();
    if (picture.isNull())
        return;
    const QByteArray png = PngFile::encode(picture.toImage());
    if (!png.isEmpty())
        [[maybe_unused]] auto written = PngFile::write(png, folder / name);
}

} // namespace px::WindowPicture
