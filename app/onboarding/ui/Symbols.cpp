#include "app/onboarding/ui/Symbols.h"

#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace px::Symbols {

namespace {

QRectF square(const QRectF& box) {
    double s = std::min(box.width(), box.height());
    return QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
}

void check(QPainterPath& path, const QRectF& r) {
    path.moveTo(r.left() + r.width() * 0.28, r.top() + r.height() * 0.52);
    path.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.68);
    path.lineTo(r.left() + r.width() * 0.72, r.top() + r.height() * 0.36);
}

void paw(QPainter& p, const QRectF& r) {
    const double w = r.width();
    p.drawEllipse(QRectF(r.left() + w * 0.25, r.top() + w * 0.45, w * 0.5, w * 0.45));
    for (auto [cx, cy] : {std::pair{0.14, 0.40}, {0.36, 0.18}, {0.64, 0.18}, {0.86, 0.40}})
        p.drawEllipse(QPointF(r.left() + w * cx, r.top() + w * cy), w * 0.11, w * 0.14);
}

} // namespace

void paint(QPainter& p, std::string_view name, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = square(box);
    const double w = r.width();
    QPen pen(color, std::max(1.2, w * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    auto filled = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    };
    auto stroked = [&] {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };
    if (name == "checkmark.circle.fill") {
        filled();
        p.drawEllipse(r.adjusted(w * 0.04, w * 0.04, -w * 0.04, -w * 0.04));
        p.setPen(QPen(Qt::white, std::max(1.4, w * 0.11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath c;
        check(c, r);
        p.drawPath(c);
    } else if (name == "circle") {
        stroked();
        p.setPen(QPen(color, std::max(1.2, w * 0.08)));
        p.drawEllipse(r.adjusted(w * 0.08, w * 0.08, -w * 0.08, -w * 0.08));
    } else if (name == "exclamationmark.circle.fill" || name == "info.circle") {
        bool info = name == "info.circle";
        if (info) {
            stroked();
            p.setPen(QPen(color, std::max(1.0, w * 0.08)));
            p.drawEllipse(r.adjusted(w * 0.08, w * 0.08, -w * 0.08, -w * 0.08));
        } else {
            filled();
            p.drawEllipse(r.adjusted(w * 0.04, w * 0.04, -w * 0.04, -w * 0.04));
        }
        QColor ink = info ? color : QColor(Qt::white);
        p.setPen(QPen(ink, std::max(1.4, w * 0.12), Qt::SolidLine, Qt::RoundCap));
        double cx = r.center().x();
        if (info) {
            p.drawLine(QPointF(cx, r.top() + w * 0.45), QPointF(cx, r.top() + w * 0.72));
            p.drawPoint(QPointF(cx, r.top() + w * 0.3));
        } else {
            p.drawLine(QPointF(cx, r.top() + w * 0.26), QPointF(cx, r.top() + w * 0.56));
            p.drawPoint(QPointF(cx, r.top() + w * 0.74));
        }
    } else if (name == "envelope.fill") {
        filled();
        QRectF e(r.left() + w * 0.08, r.top() + w * 0.22, w * 0.84, w * 0.56);
        p.drawRoundedRect(e, w * 0.08, w * 0.08);
        QPainterPath flap;
        flap.moveTo(e.left() + w * 0.04, e.top() + w * 0.06);
        flap.lineTo(e.center().x(), e.top() + e.height() * 0.55);
        flap.lineTo(e.right() - w * 0.04, e.top() + w * 0.06);
        // The flap's fold in a light ink over the filled body.
        p.setPen(QPen(QColor(255, 255, 255, 220), std::max(1.2, w * 0.09), Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(flap);
    } else if (name == "laptopcomputer.and.iphone" || name == "laptopcomputer" || name == "display" ||
               name == "pc" || name == "iphone" || name == "smartphone") {
        stroked();
        p.setPen(QPen(color, std::max(1.2, w * 0.08), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (name == "iphone" || name == "smartphone") {
            p.drawRoundedRect(QRectF(r.left() + w * 0.25, r.top() + w * 0.05, w * 0.5, w * 0.9), w * 0.1,
                              w * 0.1);
        } else if (name == "display" || name == "pc") {
            p.drawRoundedRect(QRectF(r.left() + w * 0.08, r.top() + w * 0.15, w * 0.84, w * 0.55), w * 0.05,
                              w * 0.05);
            p.drawLine(QPointF(r.center().x(), r.top() + w * 0.7),
                       QPointF(r.center().x(), r.top() + w * 0.85));
            p.drawLine(QPointF(r.left() + w * 0.3, r.top() + w * 0.85),
                       QPointF(r.left() + w * 0.7, r.top() + w * 0.85));
        } else {
            bool both = name == "laptopcomputer.and.iphone";
            double lw = both ? 0.62 : 0.8;
            p.drawRoundedRect(QRectF(r.left() + w * 0.1, r.top() + w * 0.22, w * (lw - 0.1), w * 0.42),
                              w * 0.04, w * 0.04);
            p.drawLine(QPointF(r.left() + w * 0.02, r.top() + w * 0.74),
                       QPointF(r.left() + w * (lw + 0.08), r.top() + w * 0.74));
            if (both) {
                filled();
                p.drawRoundedRect(QRectF(r.left() + w * 0.74, r.top() + w * 0.36, w * 0.22, w * 0.42),
                                  w * 0.05, w * 0.05);
            }
        }
    } else if (name == "hand.raised.fill") {
        filled();
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(r.left() + w * (0.22 + i * 0.15),
                                     r.top() + w * (i == 0 || i == 3 ? 0.2 : 0.1), w * 0.12, w * 0.5),
                              w * 0.06, w * 0.06);
        p.drawRoundedRect(QRectF(r.left() + w * 0.22, r.top() + w * 0.45, w * 0.57, w * 0.45), w * 0.15,
                          w * 0.15);
        p.save();
        p.translate(r.left() + w * 0.2, r.top() + w * 0.6);
        p.rotate(-40);
        p.drawRoundedRect(QRectF(-w * 0.06, -w * 0.25, w * 0.12, w * 0.3), w * 0.06, w * 0.06);
        p.restore();
    } else if (name == "lock.fill") {
        filled();
        p.drawRoundedRect(QRectF(r.left() + w * 0.18, r.top() + w * 0.45, w * 0.64, w * 0.5), w * 0.08,
                          w * 0.08);
        p.setPen(QPen(color, w * 0.12));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(r.left() + w * 0.3, r.top() + w * 0.1, w * 0.4, w * 0.6), 0, 180 * 16);
        p.drawLine(QPointF(r.left() + w * 0.3, r.top() + w * 0.4),
                   QPointF(r.left() + w * 0.3, r.top() + w * 0.5));
        p.drawLine(QPointF(r.left() + w * 0.7, r.top() + w * 0.4),
                   QPointF(r.left() + w * 0.7, r.top() + w * 0.5));
    } else if (name == "lightbulb.fill") {
        filled();
        p.drawEllipse(QRectF(r.left() + w * 0.2, r.top() + w * 0.02, w * 0.6, w * 0.6));
        p.drawRect(QRectF(r.left() + w * 0.35, r.top() + w * 0.55, w * 0.3, w * 0.2));
        p.drawRoundedRect(QRectF(r.left() + w * 0.36, r.top() + w * 0.8, w * 0.28, w * 0.14), w * 0.05,
                          w * 0.05);
    } else if (name == "heart.fill") {
        filled();
        QPainterPath h;
        h.moveTo(r.center().x(), r.top() + w * 0.88);
        h.cubicTo(r.left() - w * 0.05, r.top() + w * 0.5, r.left() + w * 0.1, r.top() + w * 0.05,
                  r.center().x(), r.top() + w * 0.28);
        h.cubicTo(r.right() - w * 0.1, r.top() + w * 0.05, r.right() + w * 0.05, r.top() + w * 0.5,
                  r.center().x(), r.top() + w * 0.88);
        p.drawPath(h);
    } else if (name == "power") {
        stroked();
        p.setPen(QPen(color, std::max(1.6, w * 0.12), Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r.adjusted(w * 0.12, w * 0.16, -w * 0.12, -w * 0.08), 125 * 16, -250 * 16);
        p.drawLine(QPointF(r.center().x(), r.top() + w * 0.06), QPointF(r.center().x(), r.top() + w * 0.48));
    } else if (name == "pause.fill") {
        filled();
        p.drawRoundedRect(QRectF(r.left() + w * 0.2, r.top() + w * 0.1, w * 0.22, w * 0.8), w * 0.05,
                          w * 0.05);
        p.drawRoundedRect(QRectF(r.left() + w * 0.58, r.top() + w * 0.1, w * 0.22, w * 0.8), w * 0.05,
                          w * 0.05);
    } else if (name == "camera.fill") {
        // A body with a hump for the viewfinder and the lens cut out of it.
        filled();
        p.drawRect(QRectF(r.left() + w * 0.32, r.top() + w * 0.1, w * 0.36, w * 0.12));
        QPainterPath body;
        body.setFillRule(Qt::OddEvenFill);
        body.addRoundedRect(QRectF(r.left(), r.top() + w * 0.22, w, w * 0.66), w * 0.12, w * 0.12);
        body.addEllipse(QPointF(r.center().x(), r.top() + w * 0.56), w * 0.2, w * 0.2);
        body.addEllipse(QPointF(r.center().x(), r.top() + w * 0.56), w * 0.1, w * 0.1);
        p.drawPath(body);
    } else if (name == "play.fill") {
        filled();
        QPainterPath t;
        t.moveTo(r.left() + w * 0.25, r.top() + w * 0.1);
        t.lineTo(r.left() + w * 0.88, r.center().y());
        t.lineTo(r.left() + w * 0.25, r.bottom() - w * 0.1);
        t.closeSubpath();
        p.drawPath(t);
    } else if (name == "gearshape") {
        stroked();
        p.setPen(QPen(color, std::max(1.2, w * 0.1)));
        p.drawEllipse(r.center(), w * 0.3, w * 0.3);
        p.drawEllipse(r.center(), w * 0.1, w * 0.1);
        for (int i = 0; i < 8; ++i) {
            const double a = i * std::numbers::pi / 4;
            p.drawLine(
                QPointF(r.center().x() + std::cos(a) * w * 0.3, r.center().y() + std::sin(a) * w * 0.3),
                QPointF(r.center().x() + std::cos(a) * w * 0.46, r.center().y() + std::sin(a) * w * 0.46));
        }
    } else if (name == "arrow.triangle.2.circlepath") {
        stroked();
        p.setPen(QPen(color, std::max(1.2, w * 0.1), Qt::SolidLine, Qt::RoundCap));
        const QRectF ring = r.adjusted(w * 0.12, w * 0.12, -w * 0.12, -w * 0.12);
        p.drawArc(ring, 20 * 16, 140 * 16);
        p.drawArc(ring, 200 * 16, 140 * 16);
        filled();
        for (int side : {0, 1}) {
            const double a = (side ? 200.0 : 20.0) * std::numbers::pi / 180;
            const QPointF tip(ring.center().x() + std::cos(a) * ring.width() / 2,
                              ring.center().y() - std::sin(a) * ring.height() / 2);
            const double d = side ? -1 : 1;
            QPainterPath h;
            h.moveTo(tip + QPointF(-w * 0.16 * d, 0));
            h.lineTo(tip + QPointF(w * 0.16 * d, 0));
            h.lineTo(tip + QPointF(0, w * 0.18 * d));
            h.closeSubpath();
            p.drawPath(h);
        }
    } else if (name == "face.smiling") {
        stroked();
        p.setPen(QPen(color, std::max(1.0, w * 0.1), Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(r.adjusted(w * 0.06, w * 0.06, -w * 0.06, -w * 0.06));
        p.drawArc(r.adjusted(w * 0.28, w * 0.3, -w * 0.28, -w * 0.22), 200 * 16, 140 * 16);
        filled();
        p.drawEllipse(QPointF(r.left() + w * 0.36, r.top() + w * 0.4), w * 0.07, w * 0.07);
        p.drawEllipse(QPointF(r.left() + w * 0.64, r.top() + w * 0.4), w * 0.07, w * 0.07);
    } else if (name == "moon.zzz.fill") {
        filled();
        QPainterPath moon;
        moon.addEllipse(r.adjusted(w * 0.05, w * 0.15, -w * 0.25, -w * 0.05));
        QPainterPath bite;
        bite.addEllipse(r.adjusted(w * 0.3, w * 0.0, -w * 0.0, -w * 0.3));
        p.drawPath(moon.subtracted(bite));
    } else if (name == "eye.slash") {
        stroked();
        p.setPen(QPen(color, std::max(1.0, w * 0.1), Qt::SolidLine, Qt::RoundCap));
        QPainterPath eye;
        eye.moveTo(r.left() + w * 0.05, r.center().y());
        eye.quadTo(r.center().x(), r.top() + w * 0.05, r.right() - w * 0.05, r.center().y());
        eye.quadTo(r.center().x(), r.bottom() - w * 0.05, r.left() + w * 0.05, r.center().y());
        p.drawPath(eye);
        p.drawLine(QPointF(r.left() + w * 0.15, r.top() + w * 0.1),
                   QPointF(r.right() - w * 0.15, r.bottom() - w * 0.1));
    } else if (name == "chevron.left") {
        stroked();
        p.setPen(QPen(color, std::max(1.6, w * 0.14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath c;
        c.moveTo(r.left() + w * 0.62, r.top() + w * 0.15);
        c.lineTo(r.left() + w * 0.3, r.center().y());
        c.lineTo(r.left() + w * 0.62, r.bottom() - w * 0.15);
        p.drawPath(c);
    } else if (name == "ellipsis.circle") {
        stroked();
        p.setPen(QPen(color, std::max(1.0, w * 0.07)));
        p.drawEllipse(r.adjusted(w * 0.06, w * 0.06, -w * 0.06, -w * 0.06));
        filled();
        for (double cx : {0.3, 0.5, 0.7})
            p.drawEllipse(QPointF(r.left() + w * cx, r.center().y()), w * 0.06, w * 0.06);
    } else if (name == "pawprint.fill") {
        filled();
        paw(p, r);
    } else if (name == "cursorarrow.click") {
        filled();
        QPainterPath a;
        a.moveTo(r.left() + w * 0.35, r.top() + w * 0.3);
        a.lineTo(r.left() + w * 0.35, r.top() + w * 0.95);
        a.lineTo(r.left() + w * 0.5, r.top() + w * 0.8);
        a.lineTo(r.left() + w * 0.62, r.top() + w * 0.98);
        a.lineTo(r.left() + w * 0.72, r.top() + w * 0.92);
        a.lineTo(r.left() + w * 0.6, r.top() + w * 0.74);
        a.lineTo(r.left() + w * 0.8, r.top() + w * 0.72);
        a.closeSubpath();
        p.drawPath(a);
        p.setPen(QPen(color, std::max(1.0, w * 0.07), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.left() + w * 0.35, r.top() + w * 0.02),
                   QPointF(r.left() + w * 0.35, r.top() + w * 0.18));
        p.drawLine(QPointF(r.left() + w * 0.08, r.top() + w * 0.3),
                   QPointF(r.left() + w * 0.22, r.top() + w * 0.3));
        p.drawLine(QPointF(r.left() + w * 0.15, r.top() + w * 0.1),
                   QPointF(r.left() + w * 0.25, r.top() + w * 0.2));
    } else if (name == "globe") {
        stroked();
        p.setPen(QPen(color, std::max(1.0, w * 0.07)));
        const QRectF ball = r.adjusted(w * 0.08, w * 0.08, -w * 0.08, -w * 0.08);
        p.drawEllipse(ball);
        p.drawEllipse(ball.adjusted(w * 0.22, 0, -w * 0.22, 0));
        p.drawLine(QPointF(ball.left(), ball.center().y()), QPointF(ball.right(), ball.center().y()));
    } else if (name == "cat.fill" || name == "dog.fill") {
        filled();
        const bool cat = name == "cat.fill";
        p.drawEllipse(QRectF(r.left() + w * 0.18, r.top() + w * 0.3, w * 0.64, w * 0.58));
        if (cat) {
            for (double side : {0.0, 1.0}) {
                const double x0 = side == 0.0 ? 0.2 : 0.8;
                const double x1 = side == 0.0 ? 0.24 : 0.76;
                const double x2 = side == 0.0 ? 0.44 : 0.56;
                p.drawPolygon(QPolygonF({QPointF(r.left() + w * x0, r.top() + w * 0.08),
                                         QPointF(r.left() + w * x1, r.top() + w * 0.45),
                                         QPointF(r.left() + w * x2, r.top() + w * 0.35)}));
            }
        } else {
            p.drawEllipse(QRectF(r.left() + w * 0.04, r.top() + w * 0.26, w * 0.22, w * 0.46));
            p.drawEllipse(QRectF(r.left() + w * 0.74, r.top() + w * 0.26, w * 0.22, w * 0.46));
        }
    } else {
        filled();
        p.drawEllipse(r.center(), w * 0.2, w * 0.2);
    }
    p.restore();
}

} // namespace px::Symbols
