#pragma once

// Reading a whole file that the user named, without ever blocking the caller or holding more
// than a bound in memory: documents and the settings file both come through here.

#include "document/result.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace veradin {

struct FileReadError {
    // The system's error number when opening or reading failed (ENOENT for a missing file);
    // 0 for a refusal of our own.
    int errorNumber = 0;
    std::string message;
};

// Reads the whole regular file at `path`, which is opened without blocking, so a named pipe,
// a device or a socket is refused instead of read. A file holding more than `maxBytes` bytes
// is refused before any of it is read (and still, should it grow while being read).
//
// The failure's message is one line: "file name contained an unexpected NUL byte"; the system's
// text and " (os error N)" when opening or reading fails; "{path}: not a regular file";
// "{path}: the file is larger than {N} MiB" (or "{N} bytes" for a bound that is not whole
// mebibytes).
Result<std::vector<std::uint8_t>, FileReadError> readRegularFile(const std::string& path,
                                                                 std::size_t maxBytes);

} // namespace veradin
