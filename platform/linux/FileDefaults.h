#pragma once
#include "platform/Defaults.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace px {

// One JSON file per domain. Every change is written to a temporary file, synced and renamed
// over the old one, so a crash leaves either the old or the new file, never half of one.
//
// The writing happens on a thread of its own: a slow disk (a sync can take seconds) must never
// hold up the frames. Changes that come while a write is under way are gathered into the next
// one, which carries only the newest content; a change that leaves the content as it was writes
// nothing. A write that fails is logged and tried again, later or at flush(), with whatever is
// newest by then. Every instance of one file in the process shares one writer, so a file opened
// again sees what was set before.
//
// A file that was read but does not parse (or is too large or too deeply nested to be ours) is
// moved aside under a name of its own and the domain starts empty. A file that cannot be opened
// at all (permissions, a FIFO, a device) is left alone: its values are missing for this run and
// nothing is written over it until the next start.
class FileDefaults final : public Defaults {
  public:
    // Settings are small; anything larger was not written by us.
    static constexpr std::uint64_t maxFileBytes = 8u << 20;

    // How long a first change waits for others to join its write.
    static constexpr std::chrono::milliseconds gatherTime{100};
    // A failed write is tried again after this, then after twice as long each time, up to retryMost.
    static constexpr std::chrono::seconds retryFirst{1};
    static constexpr std::chrono::seconds retryMost{60};

    // The call that makes a file or a folder durable, fsync(2) unless replaced. Tests slow the
    // disk down or break it with this; an empty function brings fsync back.
    using SyncCall = std::function<int(int fd)>;
    static void setSyncCall(SyncCall call);

    explicit FileDefaults(std::filesystem::path file);
    // Writes what is still pending first.
    ~FileDefaults() override;
    FileDefaults(const FileDefaults&) = delete;
    FileDefaults& operator=(const FileDefaults&) = delete;

    std::optional<nlohmann::json> value(const std::string& key) const override;
    void set(const std::string& key, nlohmann::json value) override;
    void remove(const std::string& key) override;
    std::vector<std::string> keys() const override;
    void flush() override;

    const std::filesystem::path& file() const { return file_; }
    // False when the file could not be read at start and is kept as it was: changes then live
    // for this run only.
    bool persistent() const { return persistent_; }

  private:
    class Writer;

    void load();
    void setAside(const std::string& reason);
    // The file's text for the current values; absent when it would be too large to read back.
    std::optional<std::string> text() const;
    void save();

    std::filesystem::path file_;
    std::shared_ptr<Writer> writer_;
    nlohmann::json values_ = nlohmann::json::object();
    // The text last handed to the writer (or read from the file): the same text is not written again.
    std::optional<std::string> saved_;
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
    void flush() override;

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
