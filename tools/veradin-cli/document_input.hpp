#pragma once

// Documents as the verbs read them: a file through load_project's own reader, standard
// input through the same decoder, kept as the typed project record.

#include "bridge/failure.hpp"

#include "document/model.hpp"

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veradin::cli {

// The name veradin-cli takes for standard input (and, as OUT, standard output).
inline constexpr std::string_view kStandardStream = "-";

struct OpenedDocument {
    std::string path; // as given; "-" for standard input
    Project project;
};

// Reads the document at `file`, or standard input for "-". Fails with the window's message.
Status<OpenedDocument> openDocument(const std::string& file);

// All of `stream`, or nothing when it holds more than `maxBytes` bytes or cannot be read.
std::optional<std::string> readWhole(std::FILE* stream, std::size_t maxBytes);

// The matrices a verb reports on: the one `wanted` names (its exact name, or failing that
// its 1-based number), or every matrix in document order.
Status<std::vector<std::size_t>> selectMatrices(const OpenedDocument& document,
                                                const std::optional<std::string>& wanted);

} // namespace veradin::cli
