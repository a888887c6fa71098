/*
 * Converts between the app's pixel pictures and Qt images and paints the two finished looks of a
 * photo. Both conversions copy, so their results own their pixels. polaroid() mounts a picture at
 * its own pixel size, and toastFace() scales a finished polaroid to 300 points on a transparent,
 * tilted face whose size comes from PhotoToast. Both answer unusable input with a null image, so a
 * caller needs to test just the result.
 */
#include "app/menu/ui/PhotoArt.h"

#include "app/menu/PhotoBooth.h"
#include "app/menu/PhotoToast.h"
#include "app/onboarding/ui/Brand.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace px::PhotoArt {

QImage toQImage(const PixelImage& image) {
    // The inner image merely points at the pixels; without copy() the result would dangle once
    // they are freed.
    return QImage(reinterpret_cast<const uchar*>(image.argb.data()), image.width, image.height,
                  QImage::Format_ARGB32_Premultiplied)
        .copy();
}

PixelImagePtr fromQImage(const QImage& source) {
    if (source.isNull())
        return nullptr;
    const QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto out = std::make_shared<PixelImage>();
    out->width = img.width();
    out->height = img.height();
    out->argb.resize(std::size_t(img.width()) * std::size_t(img.height()));
    // Copied line by line, so the result is packed tightly whatever the length of a line in the Qt
    // image.
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(out->argb.data() + std::size_t(y) * std::size_t(img.width()), img.constScanLine(y),
                    std::size_t(img.width()) * 4);
    return out;
}

QImage polaroid(const QImage& picture, const std::string& caption, const std::tm& local) {
    const int w = picture.width(), h = picture.height();
    // A picture of 400 by 300 gives a card of 456 by 432. The picture ends at y 328, which leaves
    // the 104 pixels of the strip.
    const int W = w + 56, H = h + 132;
    QImage card(W, H, QImage::Format_ARGB32_Premultiplied);
    // A null picture has no size, yet the card would still be 56 by 132, so the picture has to be
    // tested as well.
    if (picture.isNull() || card.isNull())
        return {};
    card.fill(QColor::fromRgbF(0.995f, 0.99f, 0.975f));
    QPainter p(&card);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QPoint(28, 28), picture);
    p.setPen(QPen(QColor(0, 0, 0, int(std::round(0.08 * 255))), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(28, 28, w, h));

    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QColor ink = QColor::fromRgbF(0.24f, 0.20f, 0.19f);
    const QFont title = Brand::rounded(30, QFont::DemiBold);
    // On a card 432 high this box runs from 344 to 388, well above the small line whose baseline
    // is at 416.
    const QRectF captionBox(28, H - 44 - 44, W - 56, 44);
    const QString text =
        QFontMetricsF(title).elidedText(QString::fromStdString(caption), Qt::ElideRight, captionBox.width());
    p.setFont(title);
    p.setPen(ink);
    p.drawText(captionBox, Qt::AlignCenter | Qt::TextSingleLine, text);

    const QFont small = Brand::system(15, QFont::Medium);
    QColor soft = ink;
    soft.setAlphaF(0.45f);
    p.setFont(small);
    p.setPen(soft);
    // Both lines stand on the baseline 16 pixels above the bottom edge.
    p.drawText(QPointF(28, H - 16), QString::fromStdString(PhotoBooth::dateText(local)));
    const QString product = "Purrmanorix";
    p.drawText(QPointF(W - 28 - QFontMetricsF(small).horizontalAdvance(product), H - 16), product);
    return card;
}

QImage toastFace(const QImage& polaroid) {
    if (polaroid.isNull() || polaroid.width() <= 0)
        return {};
    // The 30 are the margins of 15 above and below the picture; they are added again for the
    // height of the face.
    const double th = PhotoToast::height({double(polaroid.width()), double(polaroid.height())}) - 30;
    QImage face(int(PhotoToast::width), int(std::ceil(th + 30)), QImage::Format_ARGB32_Premultiplied);
    if (face.isNull())
        return face;
    face.fill(Qt::transparent);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF picture(15, 15, 300, th);
    // Moving the origin to the middle and back makes the face turn about its centre instead of its
    // top left corner.
    p.translate(face.width() / 2.0, face.height() / 2.0);
    p.rotate(0.03 * 180 / M_PI); // a little clockwise, as if dropped on the desk
    p.translate(-face.width() / 2.0, -face.height() / 2.0);
    // A soft shadow 4 points below: layers that widen as they fade.
    p.setPen(Qt::NoPen);
    // The widest layer reaches 6 points beyond the picture, the narrowest 1, each with an alpha of
    // int(12.75) = 12. Near the picture all six overlap and at the rim just one is left, which
    // makes the fade.
    for (int i = 6; i >= 1; --i) {
        const double spread = i * 2.0;
        p.setBrush(QColor(0, 0, 0, int(0.35 * 255 / 7)));
        p.drawRoundedRect(picture.translated(0, 4).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                          spread, spread);
    }
    p.drawImage(picture, polaroid);
    return face;
}

} // namespace px::PhotoArt
