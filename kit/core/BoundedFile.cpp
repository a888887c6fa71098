#include "kit/core/BoundedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace px::BoundedFile {

namespace {

std::unexpected<Error> failure(int code, const std::filesystem::path& path, const std::string& what) {
    return fail("File", code, path.string() + ": " + what);
}

} // namespace

Result<int> open(const std::filesystem::path& path, std::uint64_t maxBytes) {
    // O_NONBLOCK: opening a FIFO without a writer (or a device that waits) returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        return failure(err == ENOENT || err == ENOTDIR ? errorMissing : errorUnreadable, path,
                       std::strerror(err));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return failure(errorUnreadable, path, std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return failure(errorNotRegular, path, "not a regular file");
    }
    if (st.st_size < 0 || std::uint64_t(st.st_size) > maxBytes) {
        ::close(fd);
        return failure(errorTooLarge, path,
                       "too large (" + std::to_string(st.st_size) + " bytes, at most " +
                           std::to_string(maxBytes) + ")");
    }
    // Reads of a regular file never wait anyway; clear the flag so stdio readers see a plain file.
    if (int flags = ::fcntl(fd, F_GETFL); flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

Result<std::string> read(const std::filesystem::path& path, std::uint64_t maxBytes) {
    auto fd = open(path, maxBytes);
    if (!fd)
        return std::unexpected(fd.error());
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } close{*fd};

    struct stat st {};
    ::fstat(*fd, &st);
    std::string data;
    data.reserve(std::size_t(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(*fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failure(errorUnreadable, path, std::strerror(errno));
        }
        if (n == 0)
            break;
        // A file that grows while it is read is still held to the limit.
        if (data.size() + std::size_t(n) > maxBytes)
            return failure(errorTooLarge, path, "grew past " + std::to_string(maxBytes) + " bytes");
        data.append(buf, std::size_t(n));
    }
    return data;
}

} // namespace px::BoundedFile
