#pragma once
#include <QColor>
#include <QPainter>
#include <QRectF>

#include <string_view>

namespace px::Symbols {

// Paints the named icon into `box` (kept square and centred) in one colour. Names are those of the
// design ("envelope.fill", "checkmark.circle.fill", ...); an unknown name paints a dot.
void paint(QPainter& p, std::string_view name, const QRectF& box, const QColor& color);

} // namespace px::Symbols
