#pragma once
#include <expected>
#include <string>

namespace px {

// A failure that can happen (files, images, network, decoding), carried as a value.
struct Error {
    std::string domain;
    int code = 0;
    std::string message;

    // The textual form shown to the user or printed by the command-line jobs.
    std::string describe() const {
        return message.empty() ? domain + " error " + std::to_string(code) : message;
    }
};

template <class T> using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string domain, int code, std::string message) {
    return std::unexpected<Error>(Error{std::move(domain), code, std::move(message)});
}

} // namespace px
