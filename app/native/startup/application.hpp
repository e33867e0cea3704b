#pragma once

// Start-up of the application: the renderer, the document named on the command line, the
// shell, the shared state and the command bridge, the main window on the page, then the run
// loop.
//
//     veradin [--automation] [--] [DOCUMENT.ach|DOCUMENT.achz]...
//     veradin --help | --version
//
// --automation lets WebKitWebDriver drive the main window (the end-to-end tests); it is
// never on unless given. --help and --version answer before any display is opened, so they
// work over ssh and in package checks.

#include "bridge/command_table.hpp"

#include <functional>

namespace veradin {

// Runs the application to its end and returns the exit status. `adjustCommands` changes
// rows of the command table before anything can call them; only test builds pass one.
int runApplication(int argc, char** argv,
                   const std::function<void(CommandTable&)>& adjustCommands = {});

} // namespace veradin
