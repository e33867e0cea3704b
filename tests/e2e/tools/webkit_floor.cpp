// The floor for start-up time and memory: a bare GTK window with a WebKitGTK view, nothing
// else. It writes "floor ready" on standard error when its page is ready, so it can be timed
// exactly like the application.
//
//     webkit_floor            an empty page; ready once it has finished loading
//     webkit_floor --script   a page whose one module script writes a word and calls the
//                             host once; ready on that call. This is the least any page
//                             with script costs: the JavaScript engine, text layout, a call.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kEmptyPage = "<!doctype html><html><body></body></html>";
constexpr const char* kScriptPage = "<!doctype html><html><head><script type=\"module\">"
                                    "document.body.textContent = 'Ready';"
                                    "window.webkit.messageHandlers.floor.postMessage('ready');"
                                    "</script></head><body></body></html>";

void ready() {
    std::fputs("floor ready\n", stderr);
    std::fflush(stderr);
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) {
        ready();
    }
}

void onMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
    ready();
}

void onActivate(GtkApplication* app, gpointer data) {
    const bool script = data != nullptr;
    GtkWidget* window = gtk_application_window_new(app);
    gtk_window_set_title(GTK_WINDOW(window), "Floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 1360, 880);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (script) {
        webkit_user_content_manager_register_script_message_handler(content, "floor");
        g_signal_connect(content, "script-message-received::floor", G_CALLBACK(onMessage), nullptr);
    }
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
    g_object_unref(content); // the view holds it
    gtk_container_add(GTK_CONTAINER(window), view);
    if (!script) {
        g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
    }
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), script ? kScriptPage : kEmptyPage,
                              "about:blank");
    gtk_widget_show_all(window);
}

} // namespace

int main(int argc, char** argv) {
    const bool script = argc > 1 && std::strcmp(argv[1], "--script") == 0;
    GtkApplication* app = gtk_application_new("org.veradin.WebKitFloor", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(onActivate),
                     script ? reinterpret_cast<gpointer>(1) : nullptr);
    char* programOnly[] = {argv[0], nullptr};
    int status = g_application_run(G_APPLICATION(app), 1, programOnly);
    g_object_unref(app);
    return status;
}
