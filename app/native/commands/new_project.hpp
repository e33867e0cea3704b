#pragma once

#include "bridge/command_table.hpp"
#include "document/model.hpp"

namespace veradin {

// The untitled project a session starts with: one matrix "Matrix 1" with two hypotheses,
// no evidence, answering the expectedness question.
Project newProject();

void addNewProjectCommand(CommandTable& table);

} // namespace veradin
