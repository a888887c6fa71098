/*
 * Maps gift kinds to stored keys, German titles and seasonal weights, and draws a kind at random
 * by those weights. fromString() and random() both walk allCases, so a kind missing from that
 * array can be neither read back nor drawn. The weights are relative and need not add up to 100.
 */
#include "kit/props/GiftKind.h"

#include "kit/core/Random.h"

namespace px::giftKind {

// These strings are the saved keys, and fromString() compares against them exactly, case included,
// so changing one orphans the entries stored under it.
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

std::string_view title(GiftKind k) {
    switch (k) {
    case GiftKind::leaf:
        return "Blatt";
    case GiftKind::feather:
        return "Feder";
    case GiftKind::bottleCap:
        return "Kronkorken";
    case GiftKind::daisy:
        return "Gänseblümchen";
    case GiftKind::toyMouse:
        return "Spielzeugmaus";
    case GiftKind::pinecone:
        return "Tannenzapfen";
    case GiftKind::snailShell:
        return "Schneckenhaus";
    case GiftKind::button:
        return "Knopf";
    case GiftKind::sock:
        return "Socke vom Nachbarn";
    case GiftKind::marble:
        return "Murmel";
    }
    return "";
}

double weight(GiftKind k, int month) {
    // Months 3 to 8 count as summer and any other number as the cold half. The weights then add up
    // to 93.2 in summer and 95.8 otherwise, so a summer leaf has a chance of 18 / 93.2, about 19
    // percent.
    const bool summer = month >= 3 && month <= 8;
    switch (k) {
    case GiftKind::leaf:
        return summer ? 18 : 25.2;
    case GiftKind::feather:
        return 16;
    case GiftKind::bottleCap:
        return 12;
    case GiftKind::daisy:
        return summer ? 18 : 3.6;
    case GiftKind::toyMouse:
        return 8;
    case GiftKind::pinecone:
        return summer ? 4.2 : 14;
    case GiftKind::snailShell:
    case GiftKind::button:
        return 6;
    case GiftKind::sock:
        return 3;
    case GiftKind::marble:
        return 2;
    }
    return 0;
}

GiftKind random(int month, Random& random) {
    double total = 0;
    for (auto k : allCases)
        total += weight(k, month);
    // The draw lands somewhere on a line where each kind takes a stretch as long as its weight. In
    // June a draw of 40 loses 18 for the leaf and 16 for the feather; the 6 left are less than the
    // bottle cap's 12, so that is the gift.
    double r = random.rnd(0, total);
    for (auto k : allCases) {
        double w = weight(k, month);
        if (w > r)
            return k;
        r -= w;
    }
    // Rounding can leave a little over at the end.
    return GiftKind::leaf;
}

} // namespace px::giftKind
