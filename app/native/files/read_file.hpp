#pragma once

// Reading a whole file that the user named, without ever blocking the caller or holding more
// than a bound in memory: documents and the settings file both come through here.

#include "bridge/failure.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veradin {

// Reads the whole regular file at `path`, which is opened without blocking, so a named pipe,
// a device or a socket is refused instead of read. A file holding more than `maxBytes` bytes
// is refused before any of it is read (and still, should it grow while being read).
//
// The failure is one line: "file name contained an unexpected NUL byte"; the system's text
// and " (os error N)" when opening or reading fails; "{path}: not a regular file";
// "{path}: the file is larger than {N} MiB" (or "{N} bytes" for a bound that is not whole
// mebibytes).
Status<std::vector<std::uint8_t>> readRegularFile(const std::string& path, std::size_t maxBytes);

// readRegularFile for a file the application keeps itself: nothing when no file has the
// name, and the system's texts preceded by "{path}: ".
Status<std::optional<std::vector<std::uint8_t>>> readRegularFileIfPresent(const std::string& path,
                                                                          std::size_t maxBytes);

} // namespace veradin
