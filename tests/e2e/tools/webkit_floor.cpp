// The floor for start-up time and memory: a bare GTK window with a WebKitGTK view that
// loads an empty page, nothing else. It writes "floor ready" on standard error once the
// page has finished loading, so it can be timed exactly like the application.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) {
        std::fputs("floor ready\n", stderr);
        std::fflush(stderr);
    }
}

void onActivate(GtkApplication* app, gpointer) {
    GtkWidget* window = gtk_application_window_new(app);
    gtk_window_set_title(GTK_WINDOW(window), "Floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 1360, 880);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><html><body></body></html>",
                              "about:blank");
    gtk_widget_show_all(window);
}

} // namespace

int main(int argc, char** argv) {
    GtkApplication* app = gtk_application_new("org.veradin.WebKitFloor", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(onActivate), nullptr);
    int status = g_application_run(G_APPLICATION(app), argc, argv);
    g_object_unref(app);
    return status;
}
