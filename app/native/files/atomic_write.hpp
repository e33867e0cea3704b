#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veradin {

// Replaces the whole content of `path` through a new temporary file beside it, synced to
// disk and renamed over the target, so the target holds either its old or its new content.
// Gives nothing on success, or the one-line message that says what failed.
std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view bytes);

} // namespace veradin
