/*
 * Builds the errors that a failed read or write of a document ends in, and words them. A factory
 * fills just the fields its kind uses: either one finished description, or the matrix and evidence
 * names with the facts that go with them. The wording waits until display(), which picks the
 * sentence by kind, so callers can still inspect or compare the parts before then.
 */
#include "document/document_error.hpp"

#include "document/quote_text.hpp"
#include "document/system_error_text.hpp"

#include <fmt/format.h>

namespace veradin {

namespace {

// Serves the kinds that carry only a description. Names and counts keep their defaults, so two
// such errors compare equal when kind and text match.
DocumentError described(DocumentError::Kind kind, std::string description) {
    DocumentError error;
    error.kind = kind;
    error.detail = std::move(description);
    return error;
}

} // namespace

DocumentError DocumentError::io(std::string description) {
    return described(Kind::Io, std::move(description));
}

// Goes through io() so that system failures get the same kind and prefix as described ones.
DocumentError DocumentError::ioErrno(int errorNumber) {
    return io(systemErrorText(errorNumber));
}

DocumentError DocumentError::xml(std::string description) {
    return described(Kind::Xml, std::move(description));
}

DocumentError DocumentError::encoding(std::string description) {
    return described(Kind::Encoding, std::move(description));
}

DocumentError DocumentError::format(std::string description) {
    return described(Kind::Format, std::move(description));
}

DocumentError DocumentError::unknownRatingToken(std::string matrix, std::string evidence,
                                                std::string token) {
    DocumentError error;
    error.kind = Kind::UnknownRatingToken;
    error.matrixName = std::move(matrix);
    error.evidenceName = std::move(evidence);
    error.token = std::move(token);
    return error;
}

// Both counts are std::size_t, so swapping them at a call still compiles. Expected 3 and found 2
// reads "expected 3 value(s), found 2".
DocumentError DocumentError::valueCount(std::string matrix, std::string evidence,
                                        std::size_t expected, std::size_t found) {
    DocumentError error;
    error.kind = Kind::ValueCount;
    error.matrixName = std::move(matrix);
    error.evidenceName = std::move(evidence);
    error.expected = expected;
    error.found = found;
    return error;
}

std::string DocumentError::display() const {
    switch (kind) {
    case Kind::Io:
        return "i/o error: " + detail;
    case Kind::Xml:
        return "xml error: " + detail;
    case Kind::Encoding:
        return "encoding error: " + detail;
    case Kind::Format:
        return "format error: " + detail;
    case Kind::UnknownRatingToken:
        return fmt::format("matrix {}, evidence {}: unknown rating token {}", quoteText(matrixName),
                           quoteText(evidenceName), quoteText(token));
    case Kind::ValueCount:
        return fmt::format("matrix {}, evidence {}: expected {} value(s), found {}",
                           quoteText(matrixName), quoteText(evidenceName), expected, found);
    }
    // Reached only when kind holds none of the enumerators, because each case above returns.
    return detail;
}

} // namespace veradin
