#pragma once

#include <string>

namespace veradin {

// The system's message for `errorNumber` followed by " (os error N)", the one way every
// failure that comes from the operating system is worded.
std::string systemErrorText(int errorNumber);

} // namespace veradin
