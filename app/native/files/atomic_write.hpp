#pragma once

#include "failure.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace veradin {

// Replaces the whole content of `path` through a new temporary file beside it, synced to
// disk and renamed over the target, so the target holds either its old or its new content.
// Fails with the one-line message that says what failed.
Status<std::monostate> writeFileAtomically(const std::string& path, std::string_view bytes);

} // namespace veradin
