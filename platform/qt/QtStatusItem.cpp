/*
 * Shows a tray icon drawn from a mask in the theme's text colour and runs one action when it is
 * clicked. The art, the greyed state and the palette are the inputs of repaint, which rebuilds the
 * whole icon: makeIcon calls render for each size, and render uses only the mask's alpha, so the
 * mask's colours have no effect. The constructor paints before it shows the icon, and an event
 * filter on the application repaints when the palette changes.
 */
#include "platform/qt/QtStatusItem.h"

#include "kit/core/Log.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>

namespace px {

QtStatusItem::QtStatusItem(QObject* parent) : QObject(parent), tray_(new QSystemTrayIcon(this)) {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        log::info("no system tray on this desktop: the status icon is not shown; start the program again to "
                  "open its settings");
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        // Left and right click alike; a double click has already been a click.
        if ((why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::Context) && action_)
            action_();
    });
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
    repaint();
    tray_->show();
}

bool QtStatusItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        repaint();
    // The base returns false, so the application still handles the palette change itself.
    return QObject::eventFilter(watched, event);
}

QtStatusItem::~QtStatusItem() = default;

void QtStatusItem::setTemplateImage(std::optional<PixelCanvas> art) {
    art_ = std::move(art);
    repaint();
}

void QtStatusItem::setToolTip(const std::string& text) {
    tray_->setToolTip(QString::fromStdString(text));
}

void QtStatusItem::setAppearsDisabled(bool disabled) {
    // An unchanged state returns early and saves redrawing all six sizes.
    if (disabled == disabled_)
        return;
    disabled_ = disabled;
    repaint();
}

void QtStatusItem::setAction(std::function<void()> action) {
    action_ = std::move(action);
}

QColor QtStatusItem::ink(bool disabled) {
    // The theme's text colour is what its panel writes labels and symbolic icons with.
    QColor c = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
    if (disabled)
        c.setAlphaF(0.4f);
    return c;
}

QImage QtStatusItem::render(const PixelCanvas& mask, QColor ink, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    if (mask.width() <= 0 || mask.height() <= 0 || size <= 0)
        return img;
    // A 16x16 mask at size 48 gets k 3 and fills it; at 22 it gets k 1 and a margin of 3 pixels. A
    // mask larger than the size would divide to 0, so k stays at 1: one 20 wide at size 16 starts
    // at -2 and loses 2 columns on either side to the bounds check below.
    const int k = std::max(1, std::min(size / mask.width(), size / mask.height()));
    const int x0 = (size - mask.width() * k) / 2;
    const int y0 = (size - mask.height() * k) / 2;
    const QRgb pixel = ink.rgba();
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            const int a = mask.at(x, y).a;
            if (a == 0)
                continue;
            QColor c = QColor::fromRgba(pixel);
            // Mask and ink alpha multiply: a half-covered pixel in the dimmed ink ends at about
            // 0.2.
            c.setAlphaF(c.alphaF() * float(a) / 255.0f);
            // setPixel stores the value as given, and this image format expects colours already
            // multiplied by their alpha.
            const QRgb p = qPremultiply(c.rgba());
            for (int j = 0; j < k; ++j)
                for (int i = 0; i < k; ++i) {
                    const int tx = x0 + x * k + i, ty = y0 + y * k + j;
                    if (tx >= 0 && ty >= 0 && tx < size && ty < size)
                        img.setPixel(tx, ty, p);
                }
        }
    }
    return img;
}

QIcon QtStatusItem::makeIcon(const PixelCanvas& mask, QColor ink) {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(render(mask, ink, size)));
    return icon;
}

void QtStatusItem::repaint() {
    // Without art the item keeps an empty (transparent) icon that still takes clicks.
    tray_->setIcon(makeIcon(art_ ? *art_ : PixelCanvas(), ink(disabled_)));
}

std::optional<std::array<int, 4>> QtStatusItem::geometry() const {
    const QRect r = tray_->geometry();
    if (!tray_->isVisible() || r.isEmpty())
        return std::nullopt;
    return std::array<int, 4>{r.x(), r.y(), r.width(), r.height()};
}

} // namespace px
