#pragma once
#include <QColor>
#include <QPainter>
#include <QRectF>

#include <string_view>
#include <vector>

namespace px::Symbols {

// Paints the named icon into `box` (kept square and centred) in one colour. Names are those of the
// design ("envelope.fill", "checkmark.circle.fill", ...); an unknown name paints a dot.
void paint(QPainter& p, std::string_view name, const QRectF& box, const QColor& color);

// Whether the name has a drawing of its own (not the dot).
bool draws(std::string_view name);
// Every name with a drawing, sorted.
std::vector<std::string_view> names();

} // namespace px::Symbols
