#pragma once
#include <cstdint>
#include <functional>

namespace px {

// A pet's identity for the life of the process. Ids are handed out by the roster and never
// reused, so anything that remembers a pet (items, meetings, purr records, rate limits, other
// pets) holds this id and looks the pet up again; a pet that is gone is simply not found.
struct PetId {
    std::uint64_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend auto operator<=>(const PetId&, const PetId&) = default;
};

} // namespace px

template <>
struct std::hash<px::PetId> {
    std::size_t operator()(const px::PetId& id) const noexcept { return std::hash<std::uint64_t>{}(id.value); }
};
