#pragma once
#include <QColor>
#include <QFont>

#include <cstdint>

namespace px {

// A colour that follows the light or dark appearance of the window that paints it.
struct AdaptiveColor {
    std::uint32_t light = 0;
    std::uint32_t dark = 0;
    double lightAlpha = 1;
    double darkAlpha = 1;
    QColor resolve(bool darkAppearance) const;
    static QColor rgb(std::uint32_t value, double alpha = 1);
};

// The onboarding window's own warm, paper-like look: colours and fonts, made once.
namespace Brand {

inline constexpr std::uint32_t coral = 0xE2604A;
inline constexpr std::uint32_t leaf = 0x87A96F;
inline constexpr std::uint32_t rose = 0xF2A3B0;
inline constexpr std::uint32_t button = 0xC94F3A;

inline constexpr AdaptiveColor background{0xFFF8EF, 0x1F1915};
inline constexpr AdaptiveColor glow{0xFFD8BA, 0x5A4234};
inline constexpr AdaptiveColor text{0x3A281E, 0xF6ECE0};
inline constexpr AdaptiveColor textSoft{0x6E5546, 0xCDBBAA};
inline constexpr AdaptiveColor card{0xFFFFFF, 0x2C241E};
inline constexpr AdaptiveColor cardLine{0x3A281E, 0xF6ECE0, 0.12, 0.14};
inline constexpr AdaptiveColor stage{0xFFEBDA, 0x2A211B};
inline constexpr AdaptiveColor floor{0xF6CFAE, 0x3A2D24};
inline constexpr AdaptiveColor floorEdge{0xEBB792, 0x4A3A2E};
inline constexpr AdaptiveColor accent{0xC94F3A, 0xF07A62};

// The faces standing in for the system's: DejaVu Sans (tabular digits), DejaVu Serif for the
// serif titles.
QFont system(double points, QFont::Weight weight = QFont::Normal);
QFont serif(double points, QFont::Weight weight = QFont::DemiBold);
QFont rounded(double points, QFont::Weight weight = QFont::DemiBold);
QFont lead();
QFont body();

} // namespace Brand

} // namespace px

namespace px::Brand {
// Whether the onboarding window paints in the dark appearance (read from the system palette when
// the window is made; the pictures of the test runs set it).
bool& darkMode();
// The role in the current appearance, with an extra opacity.
QColor color(const AdaptiveColor& role, double opacity = 1);
QColor fixed(std::uint32_t value, double opacity = 1);
} // namespace px::Brand
