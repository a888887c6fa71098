#pragma once
#include "platform/LoginItem.h"

#include <filesystem>
#include <optional>

namespace px {

// Launch at login through the desktop's autostart folder: one entry file, which counts as on when
// it exists and is not marked hidden (that is how desktops let the user switch an entry off).
class XdgLoginItem final : public LoginItem {
  public:
    // `entry` is the autostart file, `program` the path its entry starts. Without an entry (no
    // home folder) launch at login is off and cannot be switched on.
    XdgLoginItem(std::optional<std::filesystem::path> entry, std::filesystem::path program);

    bool enabled() const override;
    // Writes the entry atomically: another reader sees the old file or the whole new one.
    Result<void> registerApp() override;
    Result<void> unregisterApp() override;
    // An entry that is on but starts another program (a build tree's, one that was moved or
    // removed) is written anew for this program. The program it named when it was rewritten.
    Result<std::optional<std::string>> renew();
    // The program an entry's Exec line starts (its first argument, unquoted); absent when the
    // line cannot be read.
    static std::optional<std::string> execProgram(const std::string& execValue);

    // $XDG_CONFIG_HOME/autostart/purrmanorix.desktop (~/.config when the variable is unset or
    // relative). Absent when the user has no home folder.
    static std::optional<std::filesystem::path> defaultEntry();
    // The running program's own file.
    static std::filesystem::path runningProgram();
    // The entry's text for `program`; an error for a path no entry can name (control characters).
    static Result<std::string> entryText(const std::filesystem::path& program);

  private:
    std::optional<std::filesystem::path> entry_;
    std::filesystem::path program_;
};

} // namespace px
