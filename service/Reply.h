#pragma once
#include "kit/core/Error.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace px::service {

// How every answer of the service is written: JSON bodies, and errors as {"message": German text}.
namespace reply {

void json(httplib::Response& res, int status, const nlohmann::json& body);
void error(httplib::Response& res, int status, const std::string& message);
void empty(httplib::Response& res); // 204
// A failure of the service itself: logged here, answered with 500 and the general message.
void internalError(httplib::Response& res, const Error& e);

// How deep the objects and arrays of a body may nest: a push of pet profiles needs six levels.
inline constexpr int maxDepth = 16;
// Whether the JSON text nests its objects and arrays at most `depth` levels deep.
bool nestedWithin(std::string_view text, int depth);

// The request body as a JSON object; absent (and a 400 answered) when it is anything else or
// nested deeper than maxDepth.
std::optional<nlohmann::json> objectBody(const httplib::Request& req, httplib::Response& res);

// A text member of at most `maxLength` bytes; absent when missing, not text or too long.
std::optional<std::string> text(const nlohmann::json& body, const char* key, std::size_t maxLength);
// An array member of at most `maxSize` elements; null when missing, not an array or too long.
const nlohmann::json* array(const nlohmann::json& body, const char* key, std::size_t maxSize);

inline constexpr const char* badRequest = "Die Anfrage ist ungültig.";
inline constexpr const char* tooMany = "Zu viele Versuche. Bitte warte ein wenig.";
inline constexpr const char* notSignedIn = "Die Anmeldung ist abgelaufen. Bitte melde dich neu an.";
inline constexpr const char* busy = "Der Server ist gerade ausgelastet. Bitte versuch es gleich noch einmal.";
inline constexpr const char* internal =
    "Beim Server ist etwas schiefgegangen. Bitte versuch es später noch einmal.";

} // namespace reply
} // namespace px::service
