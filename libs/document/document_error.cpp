#include "document/document_error.hpp"

#include "document/quote_text.hpp"

#include <cstring>
#include <fmt/format.h>

namespace veradin {

DocumentError DocumentError::io(std::string description) {
    return DocumentError{.kind = Kind::Io, .detail = std::move(description)};
}

DocumentError DocumentError::ioErrno(int errorNumber) {
    return io(fmt::format("{} (os error {})", std::strerror(errorNumber), errorNumber));
}

DocumentError DocumentError::xml(std::string description) {
    return DocumentError{.kind = Kind::Xml, .detail = std::move(description)};
}

DocumentError DocumentError::encoding(std::string description) {
    return DocumentError{.kind = Kind::Encoding, .detail = std::move(description)};
}

DocumentError DocumentError::format(std::string description) {
    return DocumentError{.kind = Kind::Format, .detail = std::move(description)};
}

DocumentError DocumentError::unknownRatingToken(std::string matrix, std::string evidence,
                                                std::string token) {
    return DocumentError{.kind = Kind::UnknownRatingToken,
                         .matrixName = std::move(matrix),
                         .evidenceName = std::move(evidence),
                         .token = std::move(token)};
}

DocumentError DocumentError::valueCount(std::string matrix, std::string evidence,
                                        std::size_t expected, std::size_t found) {
    return DocumentError{.kind = Kind::ValueCount,
                         .matrixName = std::move(matrix),
                         .evidenceName = std::move(evidence),
                         .expected = expected,
                         .found = found};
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
        return fmt::format("matrix {}, evidence {}: unknown rating token {}",
                           quoteText(matrixName), quoteText(evidenceName), quoteText(token));
    case Kind::ValueCount:
        return fmt::format("matrix {}, evidence {}: expected {} value(s), found {}",
                           quoteText(matrixName), quoteText(evidenceName), expected, found);
    }
    return detail;
}

} // namespace veradin
