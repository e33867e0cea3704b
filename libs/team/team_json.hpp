#pragma once

// The JSON form of the comparison of analysts' copies, as compare_copies returns it. Numbers
// as in the scoring results: doubles in their shortest round-trip form, non-finite as null.

#include "document/json_writer.hpp"
#include "team/comparison.hpp"

#include <string>

namespace veradin {

void writeJson(JsonWriter& out, const TeamComparison& result);
std::string toJsonText(const TeamComparison& result);

} // namespace veradin
