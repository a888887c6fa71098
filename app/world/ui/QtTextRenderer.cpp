/*
 * Turns a string into a tightly sized, premultiplied ARGB pixel block: measuring and drawing share
 * one font recipe and one device resolution, so the measured size fits what is then painted.
 */
#include "app/world/ui/QtTextRenderer.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace px {

namespace {

// 72 dots per inch, so that a point is a pixel as on the overlays.
constexpr int dotsPerMeter = 2835;

QFont tagFont(double pointSize) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setWeight(QFont::DemiBold);
    f.setPointSizeF(pointSize);
    return f;
}

// A new QImage holds uninitialised memory, hence the fill; sizes below 1 are raised to 1 because
// an empty image cannot be painted on.
QImage paintDevice(int w, int h) {
    QImage img(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(dotsPerMeter);
    img.setDotsPerMeterY(dotsPerMeter);
    img.fill(Qt::transparent);
    return img;
}

} // namespace

Size QtTextRenderer::measure(std::string_view text, double pointSize) {
    QImage device = paintDevice(1, 1);
    QFontMetricsF m(tagFont(pointSize), &device);
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return {m.horizontalAdvance(s), m.height()};
}

PixelImagePtr QtTextRenderer::render(std::string_view text, double pointSize, RGBA colour) {
    Size size = measure(text, pointSize);
    // Rounded up so fractions are not cut off: 40.2 by 15.5 gives 41 by 16. Empty text has no
    // advance, so it ends in the null return.
    int w = int(std::ceil(size.width)), h = int(std::ceil(size.height));
    if (w <= 0 || h <= 0)
        return nullptr;
    QImage img = paintDevice(w, h);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(tagFont(pointSize));
        p.setPen(QColor(colour.r, colour.g, colour.b, colour.a));
        // drawText takes the baseline, so the ascent moves the line's top to row 0.
        QFontMetricsF m(p.font(), &img);
        // Plain text: a name is never markup.
        p.drawText(QPointF(0, m.ascent()), QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    auto out = std::make_shared<PixelImage>();
    out->width = w;
    out->height = h;
    out->argb.resize(std::size_t(w) * h);
    // Copied row by row, which holds whatever the image's row stride is.
    for (int y = 0; y < h; ++y)
        std::memcpy(out->argb.data() + std::size_t(y) * w, img.constScanLine(y), std::size_t(w) * 4);
    return out;
}

} // namespace px
