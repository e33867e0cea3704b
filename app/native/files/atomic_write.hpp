#pragma once

#include "bridge/failure.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace veradin {

// Replaces the whole content of `path` through a new temporary file beside it, synced to
// disk and renamed over the target, so the target holds either its old or its new content.
// Fails with the one-line message that says what failed.
//
// With FolderSync::yes the folder is synced after the rename too, so that the new name
// itself survives a power cut (drafts need it; a document save returns before that).
enum class FolderSync { no, yes };
Status<std::monostate> writeFileAtomically(const std::string& path, std::string_view bytes,
                                           FolderSync folderSync = FolderSync::no);

// The same replacement for content that a library writes to a file by name: `fill` gets the
// path of the new, empty temporary file and writes it whole (it may reopen and truncate it).
// A failure of `fill` is returned unchanged and the temporary file removed.
using FillFile = std::function<Status<std::monostate>(const std::string& temporaryPath)>;
Status<std::monostate> writeFileAtomicallyBy(const std::string& path, const FillFile& fill);

// Removes the temporary files that writes to `path` left beside it when their process was
// killed: names of the form written above ("NAME.tmp-PID", "NAME.tmp-PID-N-NS") whose process
// no longer runs. A file of a live process, which may still be writing it, is left alone;
// so is any other name. Returns how many were removed; failures to list or remove are ignored.
int removeStaleTemporaries(const std::string& path);

// Forces the folder's entries (names created, renamed or removed in it) to stable storage.
// Fails with the system's text.
Status<std::monostate> syncFolder(const std::string& directory);

} // namespace veradin
