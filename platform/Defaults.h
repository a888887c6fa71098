#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace px {

// User defaults of one domain: keys with JSON values. Main thread only.
class Defaults {
  public:
    virtual ~Defaults() = default;

    virtual std::optional<nlohmann::json> value(const std::string& key) const = 0;
    // Stores the value: reads see it at once. The backend makes it durable soon after, without
    // holding up the caller, in the order of the calls; flush() waits for that.
    virtual void set(const std::string& key, nlohmann::json value) = 0;
    virtual void remove(const std::string& key) = 0;
    virtual std::vector<std::string> keys() const = 0;
    // Returns once every change made so far is durable, or its write has failed once more and
    // been logged. Called before the process ends.
    virtual void flush() {}

    bool contains(const std::string& key) const { return value(key).has_value(); }
    // false when absent or not a boolean, as a defaults lookup of a boolean gives
    bool boolean(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<double> number(const std::string& key) const;
};

// The defaults domains of the user: the app's own ("standard") and suites by name.
class DefaultsDomains {
  public:
    virtual ~DefaultsDomains() = default;
    virtual Defaults& standard() = 0;
    // Another domain (an older installation's, say); created on first use.
    virtual Defaults& suite(const std::string& name) = 0;
    // The domain names that exist.
    virtual std::vector<std::string> domains() const = 0;
    // flush() of every domain in use.
    virtual void flush() {}
};

} // namespace px
