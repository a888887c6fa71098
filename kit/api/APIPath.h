#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace px {

// A path below the service's API address, as a list of segments. Fixed parts are written as
// text ("auth/start"); an id from outside is added as one segment of its own, so that its
// slashes, dots and other characters can never reach another endpoint.
class APIPath {
  public:
    APIPath() = default;
    // A fixed path; its slashes separate segments.
    APIPath(const char* fixed) : APIPath(std::string_view(fixed)) {}
    explicit APIPath(std::string_view fixed);

    // Adds `id` as exactly one segment.
    APIPath& segment(std::string id);
    APIPath& operator/(std::string id) { return segment(std::move(id)); }

    const std::vector<std::string>& segments() const { return segments_; }
    // False when a segment is empty, "." or "..": such a path is never sent.
    bool valid() const;
    // The segments percent-encoded (everything but letters, digits and "-._~") and joined by "/".
    std::string encoded() const;

    // Percent-encodes everything but letters, digits and "-._~".
    static std::string escape(std::string_view text);
    // Percent-encodes (upper-case hex) everything but ASCII letters, digits and the bytes in `kept`.
    static std::string percentEncoded(std::string_view text, std::string_view kept);

  private:
    std::vector<std::string> segments_;
};

} // namespace px
