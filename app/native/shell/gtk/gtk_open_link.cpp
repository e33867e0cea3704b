#include "shell/gtk/gtk_shell.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>

namespace veradin {

Result<std::monostate, std::string> GtkShell::openLink(std::string_view link) {
    const std::string uri(link);
    GError* rawError = nullptr;
    // The main window as parent lets the desktop place the handler's window over ours.
    if (gtk_show_uri_on_window(mainWindow(), uri.c_str(), GDK_CURRENT_TIME, &rawError) == FALSE) {
        GErrorPtr error(rawError);
        return fmt::format("{}: {}", uri, error ? error->message : "the link could not be opened");
    }
    return std::monostate{};
}

} // namespace veradin
