#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace px::service {

// Random values from the kernel's secure source, and the one-way form in which secrets are kept.
namespace secrets {

// `bytes` random bytes as lower-case hex; absent when the kernel gives none.
std::optional<std::string> randomHex(std::size_t bytes);
// A uniformly drawn code of `digits` decimal digits; absent when the kernel gives no randomness.
std::optional<std::string> randomDigits(int digits);
// SHA-256 of the text, as lower-case hex.
std::string sha256Hex(std::string_view text);
// Compares two texts in time that depends only on their lengths.
bool equalConstantTime(std::string_view a, std::string_view b);

} // namespace secrets
} // namespace px::service
