/*
 * Holds defaults in memory, one map per domain; the domains object owns the standard one and the
 * suites, so references it hands out die with it.
 */
#pragma once
#include "platform/Defaults.h"

#include <map>
#include <memory>

namespace px {

class MemoryDefaults final : public Defaults {
  public:
    std::optional<nlohmann::json> value(const std::string& key) const override;
    void set(const std::string& key, nlohmann::json value) override;
    void remove(const std::string& key) override;
    std::vector<std::string> keys() const override;

    int writes = 0; // how many times anything was stored or removed

  private:
    std::map<std::string, nlohmann::json> values_;
};

class MemoryDefaultsDomains final : public DefaultsDomains {
  public:
    Defaults& standard() override { return standard_; }
    Defaults& suite(const std::string& name) override;
    std::vector<std::string> domains() const override;
    // The same object as standard(), but with its concrete type, so a test can read its writes
    // count.
    MemoryDefaults& memory() { return standard_; }

  private:
    MemoryDefaults standard_;
    std::map<std::string, std::unique_ptr<MemoryDefaults>> suites_;
};

} // namespace px
