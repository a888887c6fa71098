#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace px {

// The gifts a pet brings home from outside. The raw values are the persisted form (the keys
// of the gift collection).
enum class GiftKind { leaf, feather, bottleCap, daisy, toyMouse, pinecone, snailShell, button, sock, marble };

namespace giftKind {
inline constexpr std::array<GiftKind, 10> allCases{
    GiftKind::leaf,     GiftKind::feather,    GiftKind::bottleCap, GiftKind::daisy, GiftKind::toyMouse,
    GiftKind::pinecone, GiftKind::snailShell, GiftKind::button,    GiftKind::sock,  GiftKind::marble};
std::string_view toString(GiftKind k);
std::optional<GiftKind> fromString(std::string_view s);
} // namespace giftKind

} // namespace px
