#pragma once

#include <string>
#include <string_view>

namespace veradin {

// `path` made absolute without touching the file system, as POSIX pathname resolution
// reads it: a relative path is joined to `cwd`; a leading "." component is dropped, "."
// components and repeated slashes disappear, ".." components stay, a trailing slash stays,
// and exactly two leading slashes are kept.
std::string absoluteLexically(std::string_view path, std::string_view cwd);

} // namespace veradin
