#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>

namespace px {

// One detail value of a health record: a text, a number or a flag. Reading one never fails.
class JSONValue {
  public:
    JSONValue() : v_(std::string()) {}
    static JSONValue string(std::string s) { return JSONValue(std::move(s)); }
    static JSONValue number(double d) { return JSONValue(d); }
    static JSONValue boolean(bool b) { return JSONValue(b); }

    // A flag, else a number, else a text; null, objects and arrays read as the empty text.
    static JSONValue fromJson(const nlohmann::json& j);
    nlohmann::json toJson() const;

    bool isString() const { return std::holds_alternative<std::string>(v_); }
    bool isNumber() const { return std::holds_alternative<double>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }

    // German display text: the text, "ja"/"nein", a whole number without fraction, else the
    // shortest decimal form.
    std::string text() const;
    // The value as a number: a number, or a text with a decimal comma or point; absent otherwise.
    std::optional<double> asNumber() const;

    bool operator==(const JSONValue&) const = default;

  private:
    explicit JSONValue(std::string s) : v_(std::move(s)) {}
    explicit JSONValue(double d) : v_(d) {}
    explicit JSONValue(bool b) : v_(b) {}
    std::variant<std::string, double, bool> v_;
};

} // namespace px
