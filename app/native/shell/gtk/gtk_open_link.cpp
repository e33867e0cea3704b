#include "shell/gtk/gtk_shell.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>

namespace veradin {

Result<std::monostate, std::string> GtkShell::openLink(std::string_view link) {
    const std::string uri(link);
    // Launched here rather than through gtk_show_uri_on_window, whose failures (no handler
    // for the scheme, a file that is not there) are only logged: the user should read them.
    GdkDisplay* display = gdk_display_get_default();
    auto context = display == nullptr ? GObjectPtr<GdkAppLaunchContext>()
                                      : adoptRef(gdk_display_get_app_launch_context(display));
    GError* rawError = nullptr;
    const gboolean launched = g_app_info_launch_default_for_uri(
        uri.c_str(), context ? G_APP_LAUNCH_CONTEXT(context.get()) : nullptr, &rawError);
    if (launched == FALSE) {
        GErrorPtr error(rawError);
        return fmt::format("{}: {}", uri, error ? error->message : "the link could not be opened");
    }
    return std::monostate{};
}

} // namespace veradin
