#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace px {

class Random;

// The gifts a pet brings home from outside. The raw values are the persisted form (the keys
// of the gift collection).
enum class GiftKind { leaf, feather, bottleCap, daisy, toyMouse, pinecone, snailShell, button, sock, marble };

namespace giftKind {
inline constexpr std::array<GiftKind, 10> allCases{
    GiftKind::leaf,     GiftKind::feather,    GiftKind::bottleCap, GiftKind::daisy, GiftKind::toyMouse,
    GiftKind::pinecone, GiftKind::snailShell, GiftKind::button,    GiftKind::sock,  GiftKind::marble};
std::string_view toString(GiftKind k);
std::optional<GiftKind> fromString(std::string_view s);
// The German name ("Blatt").
std::string_view title(GiftKind k);
// How likely the kind is among the gifts in month 1...12: leaves and pinecones in autumn and
// winter, daisies in spring and summer.
double weight(GiftKind k, int month);
// A kind drawn by the weights of that month.
GiftKind random(int month, Random& random);
} // namespace giftKind

} // namespace px
