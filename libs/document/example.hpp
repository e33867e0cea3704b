#pragma once

// The worked example the application carries: one matrix about a border build-up, rated
// under the expectedness question, for a first look at the method.

#include "document/model.hpp"

#include <cstdint>
#include <vector>

namespace veradin {

// The example as a project.
Project exampleProject();

// The example as the bytes of an .achz document (gzip, UTF-16 big-endian with a mark),
// exactly as saving the project gives them.
std::vector<std::uint8_t> exampleDocumentBytes();

} // namespace veradin
