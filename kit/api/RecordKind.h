#pragma once
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace px {

// The kinds of health-record entries, with their German texts and which details each offers.
enum class RecordKind { impfung, parasiten, besuch, medikament, gewicht, befund, allergie, notiz };

namespace recordkind {

inline constexpr std::array<RecordKind, 8> allCases{
    RecordKind::impfung, RecordKind::parasiten, RecordKind::besuch,   RecordKind::medikament,
    RecordKind::gewicht, RecordKind::befund,    RecordKind::allergie, RecordKind::notiz};

struct Field {
    std::string_view key;
    std::string_view label;
    bool isLong = false;
    bool operator==(const Field&) const = default;
};

struct Info {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    std::string_view titleLabel;
    std::string_view titlePlaceholder;
    bool hasVet = false;
    bool hasCost = false;
    bool hasNextDue = false;
    std::string_view nextDueLabel;
    std::optional<int> defaultRepeatDays;
};

const Info& info(RecordKind k);
std::string_view toString(RecordKind k);
std::optional<RecordKind> fromString(std::string_view raw);
// The detail fields of an entry of this kind, in the order a form shows them.
std::vector<Field> fields(RecordKind k);

} // namespace recordkind
} // namespace px
