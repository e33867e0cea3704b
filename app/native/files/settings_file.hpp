#pragma once

// The per-user settings file: one JSON object whose "recent" member is the list of recently
// opened documents. Every other member belongs to whoever wrote it and is carried through
// each rewrite. A file that cannot be read as such an object is never overwritten: every
// operation fails with the same one-line message until the user repairs or deletes it.

#include "bridge/command_result.hpp"
#include "bridge/command_table.hpp"
#include "bridge/failure.hpp"
#include "document/json_value.hpp"

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace veradin {

// The most paths the recent list holds.
inline constexpr std::size_t kRecentLimit = 10;

// A settings file larger than this is refused unread: it holds ten paths and a few keys.
inline constexpr std::size_t kSettingsSizeLimit = 4 * 1024 * 1024;

// The override of SettingsStore, or "settings.json" in the application data directory.
// Fails when the data directory cannot be named.
Result<std::string, Failure> settingsFilePath(CommandContext& context);

// The settings object. A missing file is an empty object (a first start); anything that is
// not a readable, UTF-8, JSON object fails with "{path}: ...".
Result<JsonObject, Failure> readSettings(const std::string& path);

// The text elements of "recent", in order, at most kRecentLimit; other elements are skipped.
// Empty when there is no such array.
std::vector<std::string> readRecentList(const JsonObject& settings);

// Reads the file again, sets "recent" to `list` and replaces the file atomically, creating
// its directory when needed. A file that does not read is left untouched.
Result<std::monostate, Failure> writeRecentList(const std::string& path,
                                                const std::vector<std::string>& list);

// The object as the settings file holds it: two-space indent, members in byte order of their
// keys (the last of a repeated key wins), "[]" and "{}" when empty, no final newline.
std::string formatSettings(const JsonObject& settings);

} // namespace veradin
