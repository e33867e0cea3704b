#pragma once

// Lexical path helpers shared by the commands that read or write files by name.

#include <optional>
#include <string>
#include <string_view>

namespace veradin {

struct PathParts {
    std::string directory; // "." when the path has no parent, "/" for the root
    std::string fileName;
};

// Splits off the last component when it names a file (not "", ".", ".." or the root).
// Trailing slashes and "." components after it do not count.
std::optional<PathParts> splitFileName(std::string_view path);

// The text after the last dot of the file name; none when there is no file name, no dot,
// or the only dot is the first character (".ach").
std::optional<std::string> extensionOf(std::string_view path);

// Whether the extension equals `lowerCase`, ignoring ASCII letter case.
bool hasExtension(std::string_view path, std::string_view lowerCase);

// `path` unchanged when its extension is `ext` (ignoring ASCII letter case), otherwise the
// whole path followed by "." and `ext`: nothing is taken away, so report.txt becomes
// report.txt.csv.
std::string ensureExtension(std::string_view path, std::string_view ext);

} // namespace veradin
