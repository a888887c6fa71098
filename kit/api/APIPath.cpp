#include "kit/api/APIPath.h"

#include <curl/curl.h>

namespace px {

APIPath::APIPath(std::string_view fixed) {
    std::size_t start = 0;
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
    // libcurl's escaping leaves exactly the unreserved characters as they are.
    char* e = curl_easy_escape(nullptr, text.data(), int(text.size()));
    if (!e)
        return {};
    std::string out(e);
    curl_free(e);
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
