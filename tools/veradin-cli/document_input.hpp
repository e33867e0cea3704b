#pragma once

// Documents as the verbs read them: through load_project for a file, and through the same
// reader for standard input, as the project's JSON form.

#include "command_result.hpp"
#include "command_session.hpp"
#include "document/json_value.hpp"

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace veradin::cli {

// The name veradin-cli takes for standard input (and, as OUT, standard output).
inline constexpr std::string_view kStandardStream = "-";

// The first member `key` of `object`, which must have one.
JsonValue& member(JsonValue& object, std::string_view key);

struct OpenedDocument {
    std::string path; // as given; "-" for standard input
    JsonValue project;

    const JsonArray& matrices() const { return project.find("matrices")->asArray(); }
    JsonArray& matrices() { return std::get<JsonArray>(member(project, "matrices").storage()); }
};

// Reads the document at `file`, or standard input for "-". Fails with the window's message.
Result<OpenedDocument, Failure> openDocument(CommandSession& session, const std::string& file);

// All of `stream`, or nothing when it holds more than `maxBytes` bytes or cannot be read.
std::optional<std::string> readWhole(std::FILE* stream, std::size_t maxBytes);

// The matrices a verb reports on: the one `wanted` names (its exact name, or failing that
// its 1-based number), or every matrix in document order.
Result<std::vector<std::size_t>, Failure> selectMatrices(const OpenedDocument& document,
                                                         const std::optional<std::string>& wanted);

// A JSON value holding `text`, and `text` as a JSON string.
JsonValue jsonString(std::string text);
std::string quotedJson(std::string_view text);

} // namespace veradin::cli
