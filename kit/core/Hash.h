#pragma once
#include <cstdint>
#include <string_view>

// String hashes that are the same in every run and on every machine (std::hash is not promised
// to be), for choices that must stay put across launches.
namespace px::hash {

// 32-bit FNV-1a of the bytes.
constexpr std::uint32_t fnv1a32(std::string_view bytes) {
    std::uint32_t h = 0x811C9DC5u;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x01000193u;
    }
    return h;
}

// 64-bit FNV-1a of the bytes.
constexpr std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x00000100000001B3ull;
    }
    return h;
}

} // namespace px::hash
