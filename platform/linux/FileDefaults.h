#pragma once
#include "platform/Defaults.h"

#include <filesystem>
#include <map>
#include <memory>

namespace px {

// One JSON file per domain. Every change is written to a temporary file, synced and renamed
// over the old one, so a crash leaves either the old or the new file, never half of one.
class FileDefaults final : public Defaults {
  public:
    explicit FileDefaults(std::filesystem::path file);

    std::optional<nlohmann::json> value(const std::string& key) const override;
    void set(const std::string& key, nlohmann::json value) override;
    void remove(const std::string& key) override;
    std::vector<std::string> keys() const override;

    const std::filesystem::path& file() const { return file_; }

  private:
    void load();
    bool save();

    std::filesystem::path file_;
    nlohmann::json values_ = nlohmann::json::object();
};

class FileDefaultsDomains final : public DefaultsDomains {
  public:
    // `dir` defaults to $XDG_CONFIG_HOME/Purrmanorix (or ~/.config/Purrmanorix).
    explicit FileDefaultsDomains(std::filesystem::path dir = defaultDirectory());

    Defaults& standard() override { return *standard_; }
    Defaults& suite(const std::string& name) override;
    std::vector<std::string> domains() const override;

    static std::filesystem::path defaultDirectory();

  private:
    std::filesystem::path dir_;
    std::unique_ptr<FileDefaults> standard_;
    std::map<std::string, std::unique_ptr<FileDefaults>> suites_;
    std::map<std::string, std::unique_ptr<Defaults>> unsafe_;
};

} // namespace px
