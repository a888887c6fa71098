#include "kit/props/GiftKind.h"

namespace px::giftKind {

std::string_view toString(GiftKind k) {
    switch (k) {
    case GiftKind::leaf:
        return "leaf";
    case GiftKind::feather:
        return "feather";
    case GiftKind::bottleCap:
        return "bottleCap";
    case GiftKind::daisy:
        return "daisy";
    case GiftKind::toyMouse:
        return "toyMouse";
    case GiftKind::pinecone:
        return "pinecone";
    case GiftKind::snailShell:
        return "snailShell";
    case GiftKind::button:
        return "button";
    case GiftKind::sock:
        return "sock";
    case GiftKind::marble:
        return "marble";
    }
    return "leaf";
}

std::optional<GiftKind> fromString(std::string_view s) {
    for (auto k : allCases)
        if (toString(k) == s)
            return k;
    return std::nullopt;
}

} // namespace px::giftKind
