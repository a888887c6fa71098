#pragma once
#include "kit/core/Error.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace px::BoundedFile {

// Files that a user, another program or an attacker may have put in place are read without
// surprises: only a regular file, opened without blocking (a FIFO never stalls the caller and a
// device is never read), and never past a size limit checked before anything is read (a link to
// /dev/zero or a giant sparse file costs nothing).

// Codes of the errors of domain "File".
inline constexpr int errorMissing = 1;    // nothing at the path
inline constexpr int errorNotRegular = 2; // a folder, FIFO, socket or device
inline constexpr int errorTooLarge = 3;   // a regular file over the limit
inline constexpr int errorUnreadable = 4; // no permission, an I/O error

// A descriptor of the regular file at `path` (at most `maxBytes` long), open for reading and
// blocking again; the caller closes it.
Result<int> open(const std::filesystem::path& path, std::uint64_t maxBytes);
// The whole file, when it is a regular file of at most `maxBytes`.
Result<std::string> read(const std::filesystem::path& path, std::uint64_t maxBytes);

} // namespace px::BoundedFile
