#pragma once

// The one failure of reading or writing a document. Each kind has exactly one display text,
// which is the whole message the user sees.

#include <cstddef>
#include <string>
#include <variant>

namespace veradin {

struct DocumentError {
    enum class Kind { Io, Xml, Encoding, Format, UnknownRatingToken, ValueCount };

    Kind kind = Kind::Format;
    // Io, Xml, Encoding, Format: the description after the category prefix.
    std::string detail;
    // UnknownRatingToken and ValueCount: the unquoted names (quoted when displayed).
    std::string matrixName;
    std::string evidenceName;
    std::string token;
    std::size_t expected = 0;
    std::size_t found = 0;

    static DocumentError io(std::string description);
    // An operating-system failure: its message followed by " (os error N)".
    static DocumentError ioErrno(int errorNumber);
    static DocumentError xml(std::string description);
    static DocumentError encoding(std::string description);
    static DocumentError format(std::string description);
    static DocumentError unknownRatingToken(std::string matrix, std::string evidence,
                                            std::string token);
    static DocumentError valueCount(std::string matrix, std::string evidence, std::size_t expected,
                                    std::size_t found);

    std::string display() const;
    bool operator==(const DocumentError&) const = default;
};

} // namespace veradin
