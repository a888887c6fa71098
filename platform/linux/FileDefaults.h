#pragma once
#include "platform/Defaults.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

namespace px {

// One JSON file per domain. Every change is written to a temporary file, synced and renamed
// over the old one, so a crash leaves either the old or the new file, never half of one.
//
// A file that was read but does not parse (or is too large or too deeply nested to be ours) is
// moved aside under a name of its own and the domain starts empty. A file that cannot be opened
// at all (permissions, a FIFO, a device) is left alone: its values are missing for this run and
// nothing is written over it until the next start.
class FileDefaults final : public Defaults {
  public:
    // Settings are small; anything larger was not written by us.
    static constexpr std::uint64_t maxFileBytes = 8u << 20;

    explicit FileDefaults(std::filesystem::path file);

    std::optional<nlohmann::json> value(const std::string& key) const override;
    void set(const std::string& key, nlohmann::json value) override;
    void remove(const std::string& key) override;
    std::vector<std::string> keys() const override;

    const std::filesystem::path& file() const { return file_; }
    // False when the file could not be read at start and is kept as it was: changes then live
    // for this run only.
    bool persistent() const { return persistent_; }

  private:
    void load();
    void setAside(const std::string& reason);
    bool save();

    std::filesystem::path file_;
    nlohmann::json values_ = nlohmann::json::object();
    bool persistent_ = true;
    bool toldNotSaved_ = false;
};

class FileDefaultsDomains final : public DefaultsDomains {
  public:
    // The user's folder (defaultDirectory()); without one every domain lives in memory only,
    // which is said once in the log.
    FileDefaultsDomains();
    explicit FileDefaultsDomains(std::filesystem::path dir);

    Defaults& standard() override { return *standard_; }
    Defaults& suite(const std::string& name) override;
    std::vector<std::string> domains() const override;

    // $XDG_CONFIG_HOME/Purrmanorix, else ~/.config/Purrmanorix with the home folder from $HOME or,
    // when that is unset, from the password database. Absent when there is no home at all: a
    // shared folder such as /tmp is never used, since any local user could plant a file there.
    static std::optional<std::filesystem::path> defaultDirectory();
    // Whether values outlive the process.
    bool persistent() const { return dir_.has_value(); }

  private:
    std::optional<std::filesystem::path> dir_;
    std::unique_ptr<Defaults> standard_;
    std::map<std::string, std::unique_ptr<FileDefaults>> suites_;
    std::map<std::string, std::unique_ptr<Defaults>> memoryOnly_;
};

} // namespace px
