#pragma once

// Reading project documents: the bytes of an .ach or .achz file into a Project, or the one
// DocumentError that says what is wrong. Nothing is repaired or guessed.

#include "document/document_error.hpp"
#include "document/gzip.hpp"
#include "document/model.hpp"
#include "document/result.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace veradin {

// Elements may be nested this deep, the root counting as the first level. Deeper documents
// are refused: kept elements must survive a trip to the page as JSON and back.
inline constexpr std::size_t kMaxElementDepth = 256;

// The most a document may hold, as a file and once decompressed.
inline constexpr std::size_t kMaxDocumentBytes = kMaxInflatedSize;

// decodeDocumentText followed by parseDocument.
Result<Project, DocumentError> readDocument(std::span<const std::uint8_t> bytes);
Result<Project, DocumentError> readDocument(std::string_view bytes);

// The document's text as UTF-8: gzip is unwrapped when the bytes start with its magic
// number, then UTF-16 (with or without a byte-order mark) or UTF-8 is decoded. A UTF-8
// byte-order mark stays in the text. Fails with kind Encoding only.
Result<std::string, DocumentError> decodeDocumentText(std::span<const std::uint8_t> bytes);

// The project held by the document text. Fails with kind Xml, Format, UnknownRatingToken or
// ValueCount.
Result<Project, DocumentError> parseDocument(std::string_view text);

} // namespace veradin
