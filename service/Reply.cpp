/*
 * Writes the service's HTTP answers and picks checked values out of JSON requests. Error answers
 * go through the same JSON writer as successful ones. Reading a body tests the nesting depth on
 * the raw text before parsing it, and answers a 400 itself when it refuses, so a caller then only
 * returns. The member readers instead return nothing and leave the answer to the caller.
 */
#include "service/Reply.h"

#include <cstdio>

namespace px::service::reply {

void json(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    // Replace instead of throwing on bad UTF-8: an answer is always written.
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

void error(httplib::Response& res, int status, const std::string& message) {
    json(res, status, {{"message", message}});
}

void internalError(httplib::Response& res, const Error& e) {
    std::fprintf(stderr, "px-service: %s\n", e.message.c_str());
    error(res, 500, internal);
}

void empty(httplib::Response& res) {
    res.status = 204;
}

bool nestedWithin(std::string_view text, int depth) {
    int open = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // With depth 2, [[1]] passes and [[[1]]] stops at its third bracket.
            if (++open > depth)
                return false;
        } else if (c == '}' || c == ']') {
            --open;
        }
    }
    return true;
}

std::optional<nlohmann::json> objectBody(const httplib::Request& req, httplib::Response& res) {
    // Parsing keeps its own stack, but writing a value out, copying and comparing it recurse: a
    // body nested thousands of levels deep would overflow the worker's stack later on.
    if (!nestedWithin(req.body, maxDepth)) {
        error(res, 400, badRequest);
        return std::nullopt;
    }
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        error(res, 400, badRequest);
        return std::nullopt;
    }
    return body;
}

std::optional<std::string> text(const nlohmann::json& body, const char* key, std::size_t maxLength) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return std::nullopt;
    auto s = it->get<std::string>();
    // The limit counts bytes, not characters: an ü in UTF-8 takes two.
    if (s.size() > maxLength)
        return std::nullopt;
    return s;
}

// The pointer refers into `body` and is valid only while that lives unchanged; the elements
// themselves are not checked.
const nlohmann::json* array(const nlohmann::json& body, const char* key, std::size_t maxSize) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_array() || it->size() > maxSize)
        return nullptr;
    return &*it;
}

} // namespace px::service::reply
