#pragma once
#include "kit/core/Error.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

class Environment;
class MainQueue;
class MediaClock;

// Removing from this computer everything the program stored here, then ending the program: the
// question put to the user, which files count, and the run itself. The account on the web service
// and the pets kept there are not touched.
namespace RemoveEverything {

// The identifier used when the running copy has none of its own.
inline constexpr const char* fallbackIdentifier = "one.zeq.purrmanorix";
// The folders every build shares: the program's own data (the custom sprites among it) and the
// one the former product used.
inline constexpr const char* dataFolder = "Purrmanorix";
inline constexpr const char* formerDataFolder = "Nelo Trixa Wumbi";
// The seconds the run waits at most for the sign-out to reach the service and the keychain.
inline constexpr double logoutWait = 3.0;
inline constexpr double logoutPoll = 0.1;

// The identifiers whose traces go: the own one (or the fallback), then the earlier versions'
// (with ".dev" for a development build), each once.
std::vector<std::string> identifiers(const std::optional<std::string>& own);
// A development build's identifier ends in ".dev"; it leaves the shared folders alone.
bool isDevelopmentBuild(const std::optional<std::string>& own);

// Where the leftovers are looked for: the user's cache and data folders.
struct Library {
    std::filesystem::path cache;
    std::filesystem::path data;
    // The folders as they lie in a home folder (.cache and .local/share).
    static Library inHome(const std::filesystem::path& home);
};

// The leftovers in `library`, in the order they are removed: the cache folder of each identifier,
// then, with `shared`, the two shared data folders. Touches no file.
std::vector<std::filesystem::path> leftovers(const Library& library, const std::vector<std::string>& ids,
                                             bool shared);

// What the question says: the message, and the lead text, an empty line and the case that fits
// (signed in; not signed in with pets; not signed in without pets).
struct Question {
    std::string message;
    std::string informativeText;
};
Question question(bool signedIn, bool hasPets);
inline constexpr const char* cancelButton = "Abbrechen";
inline constexpr const char* confirmButton = "Alles entfernen";

// A test run works on the real sign-in, autostart entry and settings of the folders the
// environment names: it goes on only when HOME, the XDG folders and the test folder all lie
// inside a temporary folder (TMPDIR, /tmp or /var/tmp). The reason it may not, else nothing.
std::optional<std::string> outsideSandbox(const Environment& environment,
                                          const std::filesystem::path& testLibrary);

// What a run works with.
struct Steps {
    MainQueue& queue;
    const MediaClock& clock;
    const Environment& environment;
    std::optional<std::string> ownIdentifier;
    // Set for a test run ("PX_TEST_REMOVE"): the home-like folder the leftovers are looked for in.
    std::optional<std::filesystem::path> testLibrary;
    // The user's cache and data folders; absent without a home folder.
    std::optional<Library> userLibrary;
    // The folder holding every settings domain of the program; absent without a home folder.
    std::optional<std::filesystem::path> settingsFolder;
    // Waits for the settings' saves still on their way to the disk: none may land in the folder
    // after it is gone.
    std::function<void()> settleSettings;

    std::function<bool()> signedIn;
    // Keeps the sign-out from opening the onboarding window.
    std::function<void()> leave;
    std::function<void()> signOut;
    // Whether the sign-out is still on its way: the logout request, the keychain's removal.
    std::function<bool()> signingOut;
    std::function<Result<void>()> launchAtLoginOff;
    std::function<void(std::string_view)> note;
    // Ends the process with the status, without the normal quit.
    std::function<void(int)> exit;
};

// Removes everything in order, logging each step as "remove: …", and ends the process with
// status 0. Returns at once when the run waits for the sign-out; a test run outside its sandbox
// is refused (false) and changes nothing.
bool run(Steps steps);

} // namespace RemoveEverything

} // namespace px
