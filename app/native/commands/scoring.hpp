#pragma once

// The commands that give the page its numbers: score_matrix, carrying_rows and
// lead_robustness. Each takes the matrix itself, so nothing is kept between calls.

#include "command_table.hpp"

namespace veradin {

void addScoringCommands(CommandTable& table);

} // namespace veradin
