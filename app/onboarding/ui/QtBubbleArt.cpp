/*
 * Measures the texts of speech bubbles and paints whole bubbles into a plain ARGB pixel buffer.
 * Measuring and drawing share the same two fonts and layout flags, so a text wraps by the same
 * rules in both. render() hands the measured sizes to the view, gets back the places of body,
 * tail, cover and texts, paints them in that order under a scaled painter and copies the pixels
 * out.
 */
#include "app/onboarding/ui/QtBubbleArt.h"

#include "app/onboarding/BubbleView.h"
#include "app/onboarding/ui/Brand.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstring>

namespace px {

namespace {

QFont titleFont() {
    return Brand::rounded(13.5, QFont::Bold);
}
QFont textFont() {
    return Brand::rounded(12, QFont::Normal);
}
QColor ink(double alpha) {
    QColor c = QColor::fromRgbF(0.2f, 0.15f, 0.2f);
    c.setAlphaF(float(alpha));
    return c;
}
QColor cream(double alpha) {
    QColor c = QColor::fromRgbF(1.0f, 0.99f, 0.96f);
    c.setAlphaF(float(alpha));
    return c;
}
constexpr int flags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

// The height of 200 cuts nothing off: a text that wraps to more lines still reports its full size.
Size measured(const QFont& font, const std::string& s) {
    QFontMetricsF m(font);
    QRectF r = m.boundingRect(QRectF(0, 0, BubbleView::maxText, 200), flags, QString::fromStdString(s));
    return {r.width(), r.height()};
}

QRectF bubbleRect(const Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

} // namespace

BubbleArt::Measure QtBubbleArt::measure(const std::string& title, const std::string& text) {
    return {measured(titleFont(), title), measured(textFont(), text)};
}

PixelImagePtr QtBubbleArt::render(const BubbleView& view, Size size, double scale) {
    // Written as a negation so that NaN falls back to 1 as well.
    if (!(scale > 0))
        scale = 1;
    // Rounded up, so that a fractional edge keeps its pixel: 100.5 at scale 1.5 gives 151.
    const int w = int(std::ceil(size.width * scale)), h = int(std::ceil(size.height * scale));
    if (w <= 0 || h <= 0)
        return nullptr;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read below.
        QPainter p(&img);
        p.scale(scale, scale);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        auto parts = view.parts(size, measure(view.title, view.text));
        QPainterPath path;
        // Under the default odd-even rule, an overlap of body and tail would stay empty.
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(bubbleRect(parts.body), BubbleView::radius, BubbleView::radius);
        QPolygonF tail;
        for (const auto& pt : parts.tail)
            tail << QPointF(pt.x, pt.y);
        tail << QPointF(parts.tail[0].x, parts.tail[0].y);
        path.addPolygon(tail);
        path.closeSubpath();
        p.fillPath(path, cream(0.97));
        p.strokePath(path, QPen(ink(0.9), 2));
        // Painted after the outline, so that it hides the stroke beneath it.
        p.fillRect(bubbleRect(parts.cover), cream(1));
        p.setFont(titleFont());
        p.setPen(ink(1));
        p.drawText(bubbleRect(parts.title), flags, QString::fromStdString(view.title));
        p.setFont(textFont());
        p.setPen(ink(0.85));
        p.drawText(bubbleRect(parts.text), flags, QString::fromStdString(view.text));
    }
    auto out = std::make_shared<PixelImage>();
    out->width = w;
    out->height = h;
    out->argb.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(out->argb.data() + std::size_t(y) * std::size_t(w), img.constScanLine(y),
                    std::size_t(w) * 4);
    return out;
}

} // namespace px
