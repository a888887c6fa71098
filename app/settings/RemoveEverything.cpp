/*
 * Wipes the program's local traces and then ends the process. A run first checks a test run's
 * folders, collects the identifiers and calls leave and signOut. It then finishes at once or,
 * after a sign-in, polls until the sign-out is done or its deadline passes. Finishing turns off
 * launch at login, deletes the cache and data folders, then the settings folder, and exits. One
 * shared runner carries the steps across the polls, and a deletion that fails is logged without
 * stopping the rest.
 */
#include "app/settings/RemoveEverything.h"

#include "app/core/DefaultsMigration.h"
#include "app/core/Updater.h"
#include "kit/core/Clock.h"
#include "kit/core/Environment.h"
#include "kit/core/Log.h"
#include "kit/core/MainQueue.h"
#include "kit/core/SafePath.h"

#include <algorithm>
#include <memory>

namespace px {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view removalLinePrefix = "remove: ";

// `inner` lies below `outer` (not at it), after both have their links and dots resolved.
bool removalLiesInside(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    // weakly_canonical also accepts a path whose last parts do not exist yet. An error counts as
    // not inside, so a folder that cannot be resolved is refused.
    const fs::path a = fs::weakly_canonical(inner, ec);
    if (ec)
        return false;
    const fs::path b = fs::weakly_canonical(outer, ec);
    if (ec)
        return false;
    // Compares whole path components, not characters: /tmp/a lies inside /tmp, /tmpx does not, and
    // /tmp itself fails because nothing is left after the match. An empty component, such as a
    // trailing slash gives, does not count as something below.
    auto [end, at] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end() && at != a.end() && !at->empty();
}

std::vector<fs::path> removalTemporaryFolders(const Environment& environment) {
    std::vector<fs::path> folders{"/tmp", "/var/tmp"};
    // TMPDIR counts only as an absolute path with something after the root; a plain "/" would make
    // every folder on the computer pass as temporary.
    if (auto t = environment.value("TMPDIR"); t && t->starts_with('/') && fs::path(*t).relative_path() != "")
        folders.emplace_back(*t);
    return folders;
}

// One removal step's path in the log.
std::string removalShownPath(const fs::path& path) {
    return path.string();
}

// The state of one run. Each queued poll captures the shared pointer to it, so the steps live on
// after run has returned.
struct RemovalRunner {
    RemoveEverything::Steps s;
    std::vector<std::string> ids;
    // In seconds on the scale of s.clock; set only when the user was signed in, as no one waits
    // otherwise.
    double deadline = 0;

    explicit RemovalRunner(RemoveEverything::Steps steps) : s(std::move(steps)) {}

    void note(const std::string& text) {
        if (s.note)
            s.note(std::string(removalLinePrefix) + text);
    }

    void waitThenFinish(const std::shared_ptr<RemovalRunner>& self) {
        // The sign-out sends the logout and removes the token from the keychain on other threads;
        // both would die with the process.
        if (s.clock.now() < deadline && s.signingOut && s.signingOut()) {
            s.queue.after(RemoveEverything::logoutPoll, [self] { self->waitThenFinish(self); });
            return;
        }
        // Reached by either way out of the wait, the completed sign-out or the deadline.
        note("signed out (was signed in: true)");
        finish();
    }

    void removeLeftovers() {
        // A test run looks in the folder given for it, never in the user's library.
        const bool test = s.testLibrary.has_value();
        std::optional<RemoveEverything::Library> library;
        if (test)
            library = RemoveEverything::Library::inHome(*s.testLibrary);
        else
            library = s.userLibrary;
        // Without a home folder there is nothing to look in; the settings and exit steps still
        // follow.
        if (!library)
            return;
        // A test run includes the shared data folders even for a development build, whose normal
        // run leaves them alone.
        const bool shared = !RemoveEverything::isDevelopmentBuild(s.ownIdentifier) || test;
        for (const auto& path : RemoveEverything::leftovers(*library, ids, shared)) {
            std::error_code ec;
            // A link is removed itself, never what it points to.
            if (!fs::exists(fs::symlink_status(path, ec)))
                continue;
            // Failures come back in ec instead of as an exception, so the next path still gets its
            // turn.
            fs::remove_all(path, ec);
            if (ec)
                note("could not remove " + removalShownPath(path) + ": " + ec.message());
            else
                note("removed " + removalShownPath(path));
        }
    }

    void finish() {
        if (s.launchAtLoginOff) {
            if (auto off = s.launchAtLoginOff(); off)
                note("launch at login off");
            else
                note("launch at login: " + off.error().describe());
        }
        removeLeftovers();
        // Every settings domain of the program, the earlier versions' with them, lives in this one
        // folder. Nothing writes to it any more: the process ends right after.
        if (s.settingsFolder) {
            if (s.settleSettings)
                s.settleSettings();
            std::error_code ec;
            fs::remove_all(*s.settingsFolder, ec);
            if (ec)
                log::warn("the settings folder " + s.settingsFolder->string() + " stays: " + ec.message());
        }
        note("settings removed, quitting");
        if (s.exit)
            s.exit(0);
    }
};

} // namespace

std::vector<std::string> RemoveEverything::identifiers(const std::optional<std::string>& own) {
    const std::string first = own && !own->empty() ? *own : fallbackIdentifier;
    // The old domains take on the own identifier's ending, so a development build does not list a
    // release build's cache folders. With "a.dev" as the own identifier and the old domains "b"
    // and "a", the result is "a.dev", "b.dev": the second "a.dev" is dropped.
    const std::string suffix = first.ends_with(".dev") ? ".dev" : "";
    std::vector<std::string> ids{first};
    for (auto old : DefaultsMigration::oldDomains) {
        std::string id = std::string(old) + suffix;
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(std::move(id));
    }
    return ids;
}

bool RemoveEverything::isDevelopmentBuild(const std::optional<std::string>& own) {
    // Judges the identifier after the fallback is applied. The fallback has no ".dev" ending, so a
    // copy without an identifier counts as a release build. The list holds at least that one
    // entry, which front() needs.
    return identifiers(own).front().ends_with(".dev");
}

RemoveEverything::Library RemoveEverything::Library::inHome(const fs::path& home) {
    return Library{home / ".cache", home / ".local" / "share"};
}

std::vector<fs::path> RemoveEverything::leftovers(const Library& library, const std::vector<std::string>& ids,
                                                  bool shared) {
    // Paths are listed whether or not they exist; removeLeftovers tests each before deleting.
    std::vector<fs::path> out;
    for (const auto& id : ids)
        // The identifier becomes a folder name only when it is a plain one.
        if (auto path = joinUnder(library.cache, id))
            out.push_back(*path);
    if (shared) {
        out.push_back(library.data / dataFolder);
        out.push_back(library.data / formerDataFolder);
    }
    return out;
}

RemoveEverything::Question RemoveEverything::question(bool signedIn, bool hasPets) {
    std::string text = "Das löscht alles, was die Purrmanorix auf diesem Computer abgelegt hat: Tiere und "
                       "Einstellungen, eigene Sprites, Zwischenspeicher, die Anmeldung im Schlüsselbund und "
                       "den automatischen Start. Danach beendet sich die App.\n\n";
    const std::string site = Updater::website;
    // A sign-in is tested first: hasPets changes the text only without one, when no account keeps
    // the pets.
    if (signedIn)
        text += "Du wirst auf diesem Computer abgemeldet. Dein Konto und deine Tiere auf " + site +
                " bleiben bestehen; meldest du dich wieder an, sind sie wieder da. Zum Löschen des Kontos "
                "gibt es „Konto löschen“.";
    else if (hasPets)
        text += "Du bist nicht angemeldet: Deine Tiere gibt es nur auf diesem Computer, sie sind danach weg. "
                "Meldest du dich vorher an, gehen sie in dein Konto und bleiben erhalten.";
    else
        text += "Du bist nicht angemeldet. Ein Konto auf " + site + " bleibt bestehen.";
    return Question{"Purrmanorix von diesem Computer entfernen?", std::move(text)};
}

std::optional<std::string> RemoveEverything::outsideSandbox(const Environment& environment,
                                                            const fs::path& testLibrary) {
    const auto temporary = removalTemporaryFolders(environment);
    auto confined = [&](const fs::path& p) {
        return std::any_of(temporary.begin(), temporary.end(),
                           [&](const fs::path& t) { return removalLiesInside(p, t); });
    };
    // The program's folders follow HOME where an XDG variable is unset or relative; without HOME
    // they would be the account's real ones.
    auto home = environment.value("HOME");
    if (!home || !home->starts_with('/') || !confined(*home))
        return "HOME (" + home.value_or("") + ") is not inside a temporary folder";
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        auto value = environment.value(name);
        // With TMPDIR unset and HOME at /tmp/t, an XDG_DATA_HOME of /home/u/data is refused and
        // named in the reason, while a relative value passes.
        if (value && value->starts_with('/') && !confined(*value))
            return std::string(name) + " (" + *value + ") is not inside a temporary folder";
    }
    if (!testLibrary.is_absolute() || !confined(testLibrary))
        return "the test folder (" + testLibrary.string() + ") is not inside a temporary folder";
    return std::nullopt;
}

bool RemoveEverything::run(Steps steps) {
    auto self = std::make_shared<RemovalRunner>(std::move(steps));
    auto& s = self->s;
    if (s.testLibrary) {
        // Has to come before the other steps: a refused run has called nothing but the note
        // function.
        if (auto why = outsideSandbox(s.environment, *s.testLibrary)) {
            self->note("test run refused: " + *why);
            log::warn("removal test run refused: " + *why);
            return false;
        }
    }
    self->ids = identifiers(s.ownIdentifier);
    std::string joined;
    for (const auto& id : self->ids)
        joined += (joined.empty() ? "" : ", ") + id;
    self->note("start (" + joined + ")");
    // Asked before signOut, which may change the answer; it decides below whether there is a
    // logout to wait for.
    const bool wasSignedIn = s.signedIn && s.signedIn();
    if (s.leave)
        s.leave();
    if (s.signOut)
        s.signOut();
    if (wasSignedIn) {
        self->deadline = s.clock.now() + logoutWait;
        self->waitThenFinish(self);
        // True means the run was accepted; the deletions may still be ahead, driven by the queue.
        return true;
    }
    self->note("signed out (was signed in: false)");
    self->finish();
    return true;
}

} // namespace px
