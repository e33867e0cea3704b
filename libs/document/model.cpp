/*
 * Gives each enumeration value its fixed name through a switch without a default, so a compiler
 * that warns about unhandled enumerators can point out a newly added one.
 */
#include "document/model.hpp"

namespace veradin {

const char* ratingName(Rating rating) {
    switch (rating) {
    case Rating::veryUnexpected:
        return "veryUnexpected";
    case Rating::unexpected:
        return "unexpected";
    case Rating::noBearing:
        return "noBearing";
    case Rating::expected:
        return "expected";
    case Rating::veryExpected:
        return "veryExpected";
    }
    // Reached only by a value outside the enumeration, such as one cast from an unchecked integer;
    // the result is then empty but never null.
    return "";
}

const char* gradeName(Grade grade) {
    switch (grade) {
    case Grade::low:
        return "low";
    case Grade::medium:
        return "medium";
    case Grade::high:
        return "high";
    }
    return "";
}

const char* flagName(Flag flag) {
    switch (flag) {
    case Flag::none:
        return "none";
    case Flag::red:
        return "red";
    case Flag::blue:
        return "blue";
    }
    return "";
}

const char* ratingsQuestionName(RatingsQuestion question) {
    switch (question) {
    case RatingsQuestion::legacyConsistency:
        return "legacyConsistency";
    case RatingsQuestion::expectedness:
        return "expectedness";
    }
    return "";
}

} // namespace veradin
