/*
 * Draws random bytes from the kernel and writes them as hex or decimal digits; hashes and compares
 * texts through OpenSSL. Both random functions draw through the same loop and return nothing when
 * it fails, so a partly filled value never gets out.
 */
#include "service/Secrets.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cerrno>
#include <sys/random.h>
#include <vector>

namespace px::service::secrets {

namespace {

bool fill(unsigned char* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        // One call may deliver fewer bytes than asked, so the loop goes on behind those it has; a
        // signal only means trying again.
        ssize_t got = ::getrandom(out + done, n - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += std::size_t(got);
    }
    return true;
}

std::string hex(const unsigned char* p, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        // High half first: byte 0x3f becomes "3f".
        s[2 * i] = digits[p[i] >> 4];
        s[2 * i + 1] = digits[p[i] & 15];
    }
    return s;
}

} // namespace

std::optional<std::string> randomHex(std::size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    if (!fill(buf.data(), buf.size()))
        return std::nullopt;
    return hex(buf.data(), buf.size());
}

std::optional<std::string> randomDigits(int digits) {
    std::string code;
    while (int(code.size()) < digits) {
        unsigned char b = 0;
        if (!fill(&b, 1))
            return std::nullopt;
        // 250 is the largest multiple of ten below 256: drawing again above it keeps every digit
        // equally likely.
        if (b >= 250)
            continue;
        // Each digit has 25 of the 250 accepted values; 137 gives 7.
        code.push_back(char('0' + b % 10));
    }
    return code;
}

std::string sha256Hex(std::string_view text) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), md);
    return hex(md, sizeof md);
}

bool equalConstantTime(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp takes one length for both texts, so they must match in size first.
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace px::service::secrets
