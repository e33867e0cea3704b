/*
 * Builds the starting project in memory for new_project; each call makes a fresh one and touches
 * neither the disk nor the shared state.
 */
#include "commands/new_project.hpp"

namespace veradin {

Project newProject() {
    Matrix matrix;
    matrix.name = "Matrix 1";
    matrix.ratingsQuestion = RatingsQuestion::expectedness;
    // The empty braces leave the first and third fields at their defaults.
    matrix.hypotheses.push_back(Hypothesis{{}, "Hypothesis 1", {}});
    matrix.hypotheses.push_back(Hypothesis{{}, "Hypothesis 2", {}});

    Project project;
    project.title = "Untitled";
    project.lastIndex = "0";
    project.matrices.push_back(std::move(matrix));
    return project;
}

void addNewProjectCommand(CommandTable& table) {
    table.add(defineCommand("new_project", CommandThread::main, args(),
                            [](CommandContext&) { return newProject(); }));
}

} // namespace veradin
