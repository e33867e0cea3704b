#pragma once

// The one event the host sends to pages: `menu` with {"id": ...}. Whatever has something to
// tell the page (a menu choice, the close button, a document handed over, a quit request)
// says it through here.

#include "shell/shell.hpp"

#include <string_view>

namespace veradin {

// Sends "menu" with {"id": id} to every listener in every page.
void emitMenuEvent(Shell& shell, std::string_view id);

} // namespace veradin
