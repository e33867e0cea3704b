#pragma once

// The names of a workbook's sheets, made from the names of the matrices they show.

#include <cstddef>
#include <string>
#include <vector>

namespace veradin {

// The most characters a sheet name may have, counted as UTF-16 code units.
inline constexpr std::size_t kSheetNameLimit = 31;

// One sheet name per matrix name, in order, each a name the format accepts: the characters
// [ ] : * ? / \ and control characters become "_", as does an apostrophe at either end; a name
// longer than 31 characters is cut; an empty one becomes "Matrix N" (N its position from 1);
// and a name already taken, or the reserved "History", compared without regard to letter
// case, gets " (2)", " (3)", ... within the length.
std::vector<std::string> sheetNames(const std::vector<std::string>& matrixNames);

} // namespace veradin
