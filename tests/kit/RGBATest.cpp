#include "kit/sprites/RGBA.h"

#include <gtest/gtest.h>

#include <cmath>

#include <unordered_set>

using namespace px;

TEST(RGBA, HexParsingTable) {
    const RGBA grey{128, 128, 128, 255};
    struct Case {
        const char* text;
        RGBA expected;
    } cases[] = {
        {"  #FF8800\n", {255, 136, 0, 255}},         // blanks and a line break around it
        {"ff8800", {255, 136, 0, 255}},              // no number sign, lower case
        {"", grey},                                  // nothing left
        {"#", grey},                                 // nothing left after the sign
        {"#GG0000", grey},                           // not hexadecimal
        {"# FF0000", grey},                          // no trimming after the sign
        {"abc", {0, 10, 188, 255}},                  // no three-digit shorthand: the number 0xABC
        {"#FF880080", {255, 136, 0, 255}},           // only six digits read, alpha always opaque
        {"#00000g", grey},                           // a bad sixth character
        {"#FFFFFFzz", {255, 255, 255, 255}},         // junk after the sixth character is never read
        {"0x1234", grey},                            // no "0x" prefix
        {"-12345", grey},                            // no sign
        {"+12345", grey},                            // no sign
        {"#12 345", grey},                           // no blank inside
        {"##123456", grey},                          // one sign only
        {"\t#0A0b0C \r\n", {10, 11, 12, 255}},       // tabs and CR LF trimmed
        {"\u00A0#FF8800\u2028", {255, 136, 0, 255}}, // Unicode blanks and line separators trimmed
        {"#\u00A0FF8800", grey},                     // but not after the sign
    };
    for (const auto& c : cases)
        EXPECT_EQ(RGBA::fromHex(c.text), c.expected) << '"' << c.text << '"';
}

TEST(RGBA, HexPrintsSixUpperCaseDigitsWithoutAlpha) {
    EXPECT_EQ(RGBA(255, 136, 0, 10).hex(), "#FF8800");
    EXPECT_EQ(RGBA(0, 10, 188, 255).hex(), "#000ABC");
    for (const char* s : {"#000000", "#FFFFFF", "#7A4520", "#0F0E0D"})
        EXPECT_EQ(RGBA::fromHex(s).hex(), s);
}

TEST(RGBA, MixingDarkeningLightening) {
    const RGBA black{0, 0, 0, 255}, white = RGBA::white;
    EXPECT_EQ(black.mix(white, 0.5), RGBA(128, 128, 128, 255));          // 127.5 rounds away from zero
    EXPECT_EQ(RGBA(0, 0, 0, 7).mix(white, 0.5), RGBA(128, 128, 128, 7)); // alpha stays self's
    EXPECT_EQ(RGBA(10, 20, 30, 40).mix(white, 0), RGBA(10, 20, 30, 40));
    EXPECT_EQ(RGBA(10, 20, 30, 40).mix(RGBA(200, 100, 0, 255), 1), RGBA(200, 100, 0, 40));
    EXPECT_EQ(RGBA(255, 255, 255, 9).darker(0.5), RGBA(128, 128, 128, 9));
    EXPECT_EQ(RGBA(1, 3, 5, 200).darker(0.5), RGBA(1, 2, 3, 200)); // 0.5, 1.5, 2.5 away from zero
    EXPECT_EQ(RGBA(0, 17, 200, 3).lighter(1), RGBA(255, 255, 255, 3));
    EXPECT_EQ(RGBA(0, 0, 0, 255).lighter(0.5), RGBA(128, 128, 128, 255));
    // Weights outside 0...1 clamp instead of wrapping.
    EXPECT_EQ(RGBA(200, 100, 50, 255).mix(white, 2), RGBA(255, 255, 255, 255));
    EXPECT_EQ(RGBA(200, 100, 50, 255).darker(3), RGBA(0, 0, 0, 255));
    // A weight that is not a number keeps the colour rather than reaching an undefined conversion.
    EXPECT_EQ(RGBA(200, 100, 50, 255).mix(white, std::nan("")), RGBA(200, 100, 50, 255));
}

TEST(RGBA, LuminanceVisibilityConstantsAndHash) {
    EXPECT_DOUBLE_EQ(RGBA::white.luminance(), 1.0);
    EXPECT_DOUBLE_EQ(RGBA(0, 0, 0, 255).luminance(), 0.0);
    EXPECT_DOUBLE_EQ(RGBA(0, 255, 0, 255).luminance(), 0.587);
    EXPECT_FALSE(RGBA::clear.isVisible());
    EXPECT_TRUE(RGBA(0, 0, 0, 1).isVisible());
    EXPECT_EQ(RGBA::clear, RGBA(0, 0, 0, 0));
    EXPECT_NE(RGBA(1, 2, 3, 4), RGBA(1, 2, 3, 5));
    std::unordered_set<RGBA> set{RGBA(1, 2, 3, 4), RGBA(4, 3, 2, 1), RGBA(1, 2, 3, 4)};
    EXPECT_EQ(set.size(), 2u);
}
