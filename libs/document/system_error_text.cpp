/*
 * Puts strerror's text before the number, so 2 ends in "(os error 2)".
 */
#include "document/system_error_text.hpp"

#include <cstring>
#include <fmt/format.h>

namespace veradin {

std::string systemErrorText(int errorNumber) {
    return fmt::format("{} (os error {})", std::strerror(errorNumber), errorNumber);
}

} // namespace veradin
