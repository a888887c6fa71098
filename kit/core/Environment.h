#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace px {

// The process environment, read through an object so that a test can give its own. The test
// and debug switches ("PX_...") are read here.
class Environment {
  public:
    virtual ~Environment() = default;
    // The variable's value; nothing when it is not set (an empty value is set).
    virtual std::optional<std::string> value(std::string_view name) const = 0;

    bool isSet(std::string_view name) const { return value(name).has_value(); }
    // A numeric override: the whole value read as a number, locale-independent. A value that is
    // no number, or not finite ("inf", "nan"), counts as not set.
    std::optional<double> number(std::string_view name) const;

    // The process's own environment.
    static const Environment& process();
};

class ProcessEnvironment final : public Environment {
  public:
    std::optional<std::string> value(std::string_view name) const override;
};

class FakeEnvironment final : public Environment {
  public:
    FakeEnvironment() = default;
    FakeEnvironment(std::initializer_list<std::pair<const std::string, std::string>> values)
        : values(values) {}
    std::optional<std::string> value(std::string_view name) const override {
        auto it = values.find(std::string(name));
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }

    std::map<std::string, std::string> values;
};

} // namespace px
