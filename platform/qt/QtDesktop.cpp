/*
 * Puts pixel images on the clipboard and shows files in the file manager, falling back to opening
 * their folder.
 */
#include "platform/qt/QtDesktop.h"

#include "platform/qt/dbus/FileManager.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QUrl>

namespace px {

void QtDesktop::copyImage(const PixelImage& image, Size points) {
    auto* clipboard = QGuiApplication::clipboard();
    if (!clipboard || image.width <= 0 || image.height <= 0)
        return;
    // The first QImage only borrows the argb buffer; copy() gives the clipboard pixels of its own.
    QImage copy = QImage(reinterpret_cast<const uchar*>(image.argb.data()), image.width, image.height,
                         QImage::Format_ARGB32_Premultiplied)
                      .copy();
    // 200 pixels across 100 points give a ratio of 2.
    if (points.width > 0)
        copy.setDevicePixelRatio(image.width / points.width);
    clipboard->setImage(copy);
}

void QtDesktop::reveal(const std::filesystem::path& file) {
    FileManager::showItem(file, [folder = file.parent_path()](bool shown) {
        if (!shown)
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    });
}

} // namespace px
