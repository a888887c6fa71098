#include "app/onboarding/ui/Brand.h"

namespace px {

QColor AdaptiveColor::rgb(std::uint32_t value, double alpha) {
    QColor c(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
    c.setAlphaF(float(alpha));
    return c;
}

QColor AdaptiveColor::resolve(bool darkAppearance) const {
    return darkAppearance ? rgb(dark, darkAlpha) : rgb(light, lightAlpha);
}

namespace Brand {

namespace {
QFont make(const char* family, double points, QFont::Weight weight) {
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}
} // namespace

// Sizes are given in points as the design has them; the window paints at 72 points per inch of
// its own (one point, one logical pixel), so fonts are sized in pixels.
QFont system(double points, QFont::Weight weight) {
    QFont f = make("DejaVu Sans", points, weight);
    f.setPixelSize(int(points + 0.5));
    return f;
}

QFont serif(double points, QFont::Weight weight) {
    QFont f = make("DejaVu Serif", points, weight);
    f.setPixelSize(int(points + 0.5));
    return f;
}

QFont rounded(double points, QFont::Weight weight) {
    // No rounded face ships with the system: the sans face stands in.
    return system(points, weight);
}

QFont lead() {
    return system(17);
}

QFont body() {
    return system(14);
}

} // namespace Brand

} // namespace px

namespace px::Brand {

bool& darkMode() {
    static bool dark = false;
    return dark;
}

QColor color(const AdaptiveColor& role, double opacity) {
    QColor c = role.resolve(darkMode());
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

QColor fixed(std::uint32_t value, double opacity) {
    return AdaptiveColor::rgb(value, opacity);
}

} // namespace px::Brand
