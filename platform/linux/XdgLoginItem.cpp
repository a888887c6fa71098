/*
 * Starts the program at login by keeping one desktop entry in the user's autostart folder, and
 * works from that file alone, so edits made elsewhere count. Writing sends the program path
 * through two layers, Exec quoting and then string escaping; reading undoes them in the opposite
 * order. The two directions have to stay exact inverses, because renewal reads the path back and
 * compares it with the running program to decide whether to rewrite. Registering, renewing and
 * unregistering report failures as results with a code of their own per kind of failure.
 */
#include "platform/linux/XdgLoginItem.h"

#include "kit/core/HomeFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace px {

namespace fs = std::filesystem;

namespace {

constexpr const char* domain = "LoginItem";

// One argument of an Exec line: quoted when it holds anything the launcher would split or expand,
// with the characters that stay special inside quotes escaped.
std::string execArgument(const std::string& arg) {
    // The percent sign is absent here because it is doubled with or without quotes. With
    // escapeValue() on top, /opt/a$b becomes "/opt/a\$b" and then "/opt/a\\$b" in the file.
    static const std::string reserved = " \t\"'\\><~|&;$*?#()`";
    std::string out;
    bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        out += c;
        if (c == '%')
            out += '%'; // a lone percent sign would be a field code
    }
    return quote ? "\"" + out + "\"" : out;
}

// The entry file's own string escaping, applied on top of the Exec quoting.
std::string escapeValue(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

// Reads the value of `key` in the "[Desktop Entry]" group; absent when there is none.
std::optional<std::string> entryValue(const fs::path& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    bool inGroup = false;
    std::optional<std::string> found;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with('[')) {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup || line.starts_with('#'))
            continue;
        auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string k = line.substr(0, eq);
        while (!k.empty() && k.back() == ' ')
            k.pop_back();
        if (k != key)
            continue;
        std::string v = line.substr(eq + 1);
        // A value of nothing but spaces makes the search return npos, which erases it all and
        // leaves an empty string, still distinct from an absent key.
        v.erase(0, v.find_first_not_of(' '));
        // Reading goes on after a hit, so the last of several equal keys wins.
        found = v;
    }
    return found;
}

// The entry file's string escapes undone (\s, \n, \t, \r, \\).
std::string unescapeValue(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

} // namespace

// Gives only the first argument; whatever follows the closing quote or the first space is ignored.
// An empty pair of quotes gives an empty string, while a blank value or an unclosed quote gives
// nothing.
std::optional<std::string> XdgLoginItem::execProgram(const std::string& execValue) {
    const std::string exec = unescapeValue(execValue);
    std::string out;
    std::size_t i = exec.find_first_not_of(' ');
    if (i == std::string::npos)
        return std::nullopt;
    if (exec[i] == '"') {
        // Inside quotes a backslash takes the next character as it is; the quote ends the argument.
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size())
                ++i;
            out += exec[i];
        }
        if (i == exec.size())
            return std::nullopt; // never closed
    } else {
        for (; i < exec.size() && exec[i] != ' '; ++i)
            out += exec[i];
    }
    // "%%" stands for one percent sign.
    std::string path;
    // Skipping the second sign keeps pairs apart: four percent signs become two, not one. A single
    // one stays.
    for (std::size_t k = 0; k < out.size(); ++k) {
        path += out[k];
        if (out[k] == '%' && k + 1 < out.size() && out[k + 1] == '%')
            ++k;
    }
    return path;
}

XdgLoginItem::XdgLoginItem(std::optional<fs::path> entry, fs::path program)
    : entry_(std::move(entry)), program_(std::move(program)) {}

std::optional<fs::path> XdgLoginItem::defaultEntry() {
    if (auto config = configHome())
        return *config / "autostart" / "purrmanorix.desktop";
    return std::nullopt;
}

// When the link cannot be read, the bare program name stands in for the full path.
fs::path XdgLoginItem::runningProgram() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path("purrmanorix") : p;
}

Result<std::string> XdgLoginItem::entryText(const fs::path& program) {
    const std::string path = program.string();
    // A line break in the path would end the Exec line and start a new key. The loop variable is
    // unsigned so that UTF-8 bytes from 0x80 up do not turn negative and count as control
    // characters.
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f)
            return fail(domain, 1, "Der Programmpfad enthält Steuerzeichen: " + program.filename().string());
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Purrmanorix\n"
           "Exec=" +
           escapeValue(execArgument(path)) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Without an entry path, or when it names no regular file, the answer is false, so callers may
// dereference entry_ after a true.
bool XdgLoginItem::enabled() const {
    std::error_code ec;
    if (!entry_ || !fs::is_regular_file(*entry_, ec))
        return false;
    auto hidden = entryValue(*entry_, "Hidden");
    return !(hidden && *hidden == "true");
}

Result<void> XdgLoginItem::registerApp() {
    if (!entry_)
        return fail(domain, 5,
                    "Ohne Benutzerordner (HOME) gibt es keinen Autostart-Ordner: Purrmanorix startet "
                    "nicht mit der Anmeldung.");
    const fs::path& entry = *entry_;
    auto text = entryText(program_);
    if (!text)
        return std::unexpected(text.error());
    std::error_code ec;
    fs::create_directories(entry.parent_path(), ec);
    if (ec)
        return fail(domain, 2, "Der Autostart-Ordner lässt sich nicht anlegen: " + ec.message());
    // The text goes to a neighbour in the same folder, since rename() replaces a file in one step
    // only within one file system. Readers see the old entry or the whole new one. The process id
    // keeps two running instances off each other's temporary file.
    fs::path tmp = entry;
    tmp += ".tmp-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(domain, 3,
                    "Der Autostart-Eintrag lässt sich nicht schreiben: " + std::string(std::strerror(errno)));
    const char* p = text->data();
    std::size_t left = text->size();
    bool ok = true;
    while (ok && left > 0) {
        // A write may take only part of the text, so the pointer moves on by what was accepted; an
        // interrupted call is repeated, and zero bytes count as failure to avoid looping forever.
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            p += n, left -= std::size_t(n);
    }
    // The data is flushed before the rename, so a crash should not leave the final name on an
    // empty file.
    ok = ok && ::fsync(fd) == 0;
    // close() stands first so that it runs even after a failed write.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), entry.c_str()) != 0) {
        // Saved first, because unlink() may overwrite errno.
        int err = errno;
        ::unlink(tmp.c_str());
        return fail(domain, 3,
                    "Der Autostart-Eintrag lässt sich nicht schreiben: " + std::string(std::strerror(err)));
    }
    return {};
}

// Nothing in the result means the entry was left alone: it is off or already names this program.
// Otherwise it was rewritten, and the string is the program it named before, empty if none could
// be read.
Result<std::optional<std::string>> XdgLoginItem::renew() {
    if (!enabled())
        return std::optional<std::string>();
    auto exec = entryValue(*entry_, "Exec");
    auto named = exec ? execProgram(*exec) : std::nullopt;
    // Compares the paths as written, without resolving links.
    if (named && fs::path(*named) == program_)
        return std::optional<std::string>();
    if (auto written = registerApp(); !written)
        return std::unexpected(written.error());
    return std::optional<std::string>(named.value_or(""));
}

Result<void> XdgLoginItem::unregisterApp() {
    // An entry the user switched off (hidden) is left as the user left it.
    if (!enabled())
        return {};
    std::error_code ec;
    // A file that has vanished in the meantime sets no error and counts as removed.
    fs::remove(*entry_, ec);
    if (ec)
        return fail(domain, 4, "Der Autostart-Eintrag lässt sich nicht entfernen: " + ec.message());
    return {};
}

} // namespace px
