#pragma once
#include <optional>
#include <string>

namespace px {

class AppIdentity;
class Defaults;

// What an explicit update check tells the user when there is nothing to check with.
struct UpdateAlert {
    std::string message;
    std::string informativeText;
    bool operator==(const UpdateAlert&) const = default;
};

// Updates come only to copies signed by a code-signing team. There is no signed update channel for
// this platform, so the updater never starts and an explicit check explains why.
class Updater {
  public:
    static constexpr const char* feedURLKey = "PurrmanorixFeedURL";
    static constexpr const char* website = "purrmanorix.app";

    // The update channel's own switch for looking for updates by itself, kept in the defaults.
    static constexpr const char* automaticChecksKey = "SUEnableAutomaticChecks";

    Updater(const AppIdentity& identity, Defaults& defaults);

    // The one updater of the program.
    static Updater& shared();

    // At launch: starts checking only for a signed copy. True when it started.
    bool start();
    bool started() const { return started_; }
    bool signedCopy() const { return team_.has_value(); }

    // "Jetzt suchen …": the alert to show for an unsigned copy; absent when the check went to the
    // update channel.
    std::optional<UpdateAlert> checkForUpdates();

    // Whether the update channel looks for updates by itself (on until switched off). Kept for a
    // signed copy; an unsigned one never looks, whatever the switch says.
    bool automaticChecks() const;
    void setAutomaticChecks(bool on);

    // The feed address the update channel is given: the stored override, or absent for its own.
    std::optional<std::string> feedURL() const;

    static UpdateAlert unsignedAlert();

  private:
    Defaults& defaults_;
    std::optional<std::string> team_; // read once: it cannot change while the program runs
    bool started_ = false;
};

} // namespace px
