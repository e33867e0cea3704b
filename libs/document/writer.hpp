#pragma once

// Writing project documents: a Project into the bytes of an .ach file (UTF-16 big-endian
// with a byte-order mark, all on one line) or of an .achz file (the same, gzip-compressed).
// Equal projects give equal bytes; no time stamps, names or host details are written.

#include "document/document_error.hpp"
#include "document/model.hpp"
#include "document/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veradin {

// The first row, in document order, whose number of values differs from its matrix's number
// of hypotheses, as a ValueCount error; nothing when every row fits.
std::optional<DocumentError> checkValueCounts(const Project& project);

// The document's XML text (UTF-8). With `emitMarker` false none of the product's own
// additions is written (no matrix gets the extension element, no hypothesis or row its
// identity), so the document reads back with every matrix unreviewed and nothing identified.
std::string serialiseDocument(const Project& project, bool emitMarker);

// The bytes of the document, gzip-compressed when `compressed` (an .achz file). Fails with
// ValueCount for a row of the wrong length, with Format for kept elements nested deeper than a
// document may be read, with Encoding when a text is not valid UTF-8, and with Io when compression
// fails.
Result<std::vector<std::uint8_t>, DocumentError> writeDocument(const Project& project,
                                                               bool emitMarker, bool compressed);

} // namespace veradin
