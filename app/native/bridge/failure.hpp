#pragma once

// The one failure the host reports, from a command, a file helper or the shell: a line of
// text the user can read. Everything that can fail gives a Status.

#include "document/result.hpp"

#include <string>

namespace veradin {

struct Failure {
    std::string text;
};

template <typename T> using Status = Result<T, Failure>;

} // namespace veradin
