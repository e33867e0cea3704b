#pragma once

// compare_copies: several analysts' copies of one matrix side by side, for the team view,
// with the same body under veradin-cli team. The copies come whole, as every matrix does;
// nothing is kept between calls.

#include "bridge/command_table.hpp"
#include "bridge/failure.hpp"
#include "team/comparison.hpp"

#include <span>

namespace veradin {

// The command's body. A matrix that breaks the value-count rule fails the comparison, named
// by its analyst's label.
Status<TeamComparison> compareTeamCopies(const TeamCopy& yours, std::span<const TeamCopy> copies);

void writeResult(JsonWriter& out, const TeamComparison& result);

void addTeamCommands(CommandTable& table);

} // namespace veradin
