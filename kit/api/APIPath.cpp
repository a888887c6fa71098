/*
 * Splits a path into segments and joins them again percent-encoded, so a slash inside a segment
 * comes out as %2F and not as a separator. encoded does not check the segments; valid has to be
 * asked separately.
 */
#include "kit/api/APIPath.h"

namespace px {

APIPath::APIPath(std::string_view fixed) {
    std::size_t start = 0;
    // The <= lets a trailing slash or an empty text yield an empty segment, which valid refuses:
    // "a/" becomes "a" and "".
    while (start <= fixed.size()) {
        auto slash = fixed.find('/', start);
        if (slash == std::string_view::npos)
            slash = fixed.size();
        segments_.emplace_back(fixed.substr(start, slash - start));
        start = slash + 1;
    }
}

APIPath& APIPath::segment(std::string id) {
    segments_.push_back(std::move(id));
    return *this;
}

bool APIPath::valid() const {
    if (segments_.empty())
        return false;
    for (auto& s : segments_)
        if (s.empty() || s == "." || s == "..")
            return false;
    return true;
}

std::string APIPath::escape(std::string_view text) {
    return percentEncoded(text, "-._~");
}

std::string APIPath::percentEncoded(std::string_view text, std::string_view kept) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 127: C3 becomes "%C3".
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    (c && kept.find(ch) != std::string_view::npos);
        if (keep) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string APIPath::encoded() const {
    std::string out;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        if (i)
            out.push_back('/');
        out += escape(segments_[i]);
    }
    return out;
}

} // namespace px
