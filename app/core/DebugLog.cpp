#include "app/core/DebugLog.h"

#include "kit/core/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace px {

std::unique_ptr<DebugLog> DebugLog::open(const std::string& path) {
    // The path comes from the environment: a link there could point the truncation at any file of
    // the user's, and a FIFO or a device would block or swallow the lines. Only a regular file (or
    // none yet) is taken, looked at before and once more after opening, since it can be swapped
    // in between.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        log::warn("not opening the debug log " + path + ": it is not a regular file");
        return nullptr;
    }
    // What the pets do and what the user named them is the user's own: no one else reads it.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        log::warn("cannot open the debug log " + path + ": " + std::strerror(errno));
        return nullptr;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        log::warn("not opening the debug log " + path + ": it is not a regular file");
        return nullptr;
    }
    // A log left by an earlier run may be open to others; it is closed before anything is written.
    // Where that cannot be (a file system without modes) the user chose the place, and is told.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 07700) != 0)
        log::warn("the debug log " + path + " stays open to other users: " + std::strerror(errno));
    // Emptied only now that it is known to be a plain file; writes to it then block as usual.
    if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, O_APPEND) != 0) {
        log::warn("cannot open the debug log " + path + ": " + std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<DebugLog>(new DebugLog(fd));
}

std::unique_ptr<DebugLog> DebugLog::fromEnvironment() {
    const char* path = std::getenv("PX_DEBUG_LOG");
    if (!path || !*path)
        return nullptr;
    return open(path);
}

DebugLog::~DebugLog() {
    ::close(fd_);
}

std::string DebugLog::escaped(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // C1 controls (U+0080 to U+009F) are the UTF-8 pairs C2 80 to C2 9F; NEL among them breaks lines too.
        bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c1) {
            auto d = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += hex[d >> 4];
            out += hex[d & 15];
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

void DebugLog::line(std::string_view text) {
    std::string s = escaped(text);
    s += '\n';
    const char* p = s.data();
    std::size_t left = s.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a full disk loses debug lines, nothing else
        p += n;
        left -= std::size_t(n);
    }
}

} // namespace px
