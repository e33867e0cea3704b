// The system's file panels (GtkFileChooserNative, so a desktop portal serves them where the
// desktop offers one), the message dialog and printing, for the GTK shell. Panels and the
// dialog stay above the main window and are modal; each answers once, on the main thread.

#include "shell/gtk/gtk_shell.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace veradin {

namespace {

// "*.[aA][cC][hH]": extensions match in any letter case, as everywhere else in the host.
std::string caseBlindPattern(std::string_view extension) {
    std::string pattern = "*.";
    for (char c : extension) {
        const char lower = static_cast<char>(g_ascii_tolower(c));
        const char upper = static_cast<char>(g_ascii_toupper(c));
        // Digits and signs have no second case and go in bare, so "mp3" becomes "*.[mM][pP]3".
        if (lower == upper) {
            pattern += c;
        } else {
            pattern += fmt::format("[{}{}]", lower, upper);
        }
    }
    return pattern;
}

// The returned filter carries a floating reference, which the chooser takes over when the filter
// is added to it.
GtkFileFilter* makeFilter(const FileDialogFilter& filter) {
    GtkFileFilter* made = gtk_file_filter_new();
    gtk_file_filter_set_name(made, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
        gtk_file_filter_add_pattern(made, caseBlindPattern(extension).c_str());
    }
    return made;
}

// One open or save panel waiting for its answer; freed by its response.
template <typename Answer> struct PanelRequest {
    GObjectPtr<GtkFileChooserNative> panel;
    std::function<void(Answer)> answer;
};

Failure notLocal(const char* uri) {
    return Failure{fmt::format("{}: only files on this computer can be chosen",
                               uri ? uri : "the chosen file")};
}

void panelResponse(GtkNativeDialog*, gint response, gpointer data) {
    std::unique_ptr<PanelRequest<PanelAnswer>> request(
        static_cast<PanelRequest<PanelAnswer>*>(data));
    if (response != GTK_RESPONSE_ACCEPT) {
        request->answer(std::optional<std::string>{});
        return;
    }
    auto file = adoptRef(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(request->panel.get())));
    GCharPtr path(file ? g_file_get_path(file.get()) : nullptr);
    if (!path) {
        GCharPtr uri(file ? g_file_get_uri(file.get()) : nullptr);
        request->answer(notLocal(uri.get()));
        return;
    }
    request->answer(std::optional<std::string>(path.get()));
}

template <typename Answer>
void showPanel(GtkFileChooserNative* made, const FileDialogFilter& filter,
               std::function<void(Answer)> answer, GCallback response) {
    auto* request = new PanelRequest<Answer>{adoptRef(made), std::move(answer)};
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(made);
    gtk_file_chooser_add_filter(chooser, makeFilter(filter));
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(made), TRUE);
    g_signal_connect(made, "response", response, request);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(made));
}

void filesPanelResponse(GtkNativeDialog*, gint response, gpointer data) {
    std::unique_ptr<PanelRequest<PathsAnswer>> request(
        static_cast<PanelRequest<PathsAnswer>*>(data));
    std::vector<std::string> paths;
    if (response != GTK_RESPONSE_ACCEPT) {
        request->answer(std::move(paths));
        return;
    }
    GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(request->panel.get()));
    std::optional<Failure> remote;
    for (GSList* item = files; item != nullptr; item = item->next) {
        auto* file = static_cast<GFile*>(item->data);
        GCharPtr path(g_file_get_path(file));
        if (path) {
            paths.emplace_back(path.get());
        } else if (!remote) {
            GCharPtr uri(g_file_get_uri(file));
            remote = notLocal(uri.get());
        }
    }
    g_slist_free_full(files, g_object_unref);
    if (remote) {
        request->answer(std::move(*remote));
        return;
    }
    request->answer(std::move(paths));
}

struct DialogRequest {
    std::function<void(DialogAnswer)> answer;
};

void dialogResponse(GtkDialog* dialog, gint response, gpointer data) {
    // The callback is owned here and not by the dialog, so it survives the destroy below. The
    // dialog goes first, so it is already closed when the callback runs and perhaps opens another.
    std::unique_ptr<DialogRequest> request(static_cast<DialogRequest*>(data));
    // Cancel, Escape and the close button all answer no.
    gtk_widget_destroy(GTK_WIDGET(dialog));
    request->answer(response == GTK_RESPONSE_ACCEPT);
}

GtkMessageType messageType(MessageKind kind) {
    switch (kind) {
    case MessageKind::info:
        return GTK_MESSAGE_INFO;
    case MessageKind::warning:
        return GTK_MESSAGE_WARNING;
    case MessageKind::error:
        return GTK_MESSAGE_ERROR;
    }
    return GTK_MESSAGE_OTHER;
}

// Shared by printPage and its two signal handlers, and lives on printPage's stack. The loop
// pointer is set only around the nested main loop, and finished records an end that came before
// it.
struct PrintWait {
    GMainLoop* loop = nullptr;
    std::optional<std::string> error;
    bool finished = false;
};

} // namespace

void GtkShell::showOpenPanel(const OpenPanel& panel, std::function<void(PanelAnswer)> answer) {
    GtkFileChooserNative* made = gtk_file_chooser_native_new(
        nullptr, mainWindow(), GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    showPanel(made, panel.filter, std::move(answer), G_CALLBACK(panelResponse));
}

void GtkShell::showOpenFilesPanel(const OpenPanel& panel, std::function<void(PathsAnswer)> answer) {
    GtkFileChooserNative* made = gtk_file_chooser_native_new(
        nullptr, mainWindow(), GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(made), TRUE);
    showPanel(made, panel.filter, std::move(answer), G_CALLBACK(filesPanelResponse));
}

void GtkShell::showSavePanel(const SavePanel& panel, std::function<void(PanelAnswer)> answer) {
    GtkFileChooserNative* made = gtk_file_chooser_native_new(
        nullptr, mainWindow(), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(made);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (panel.directory) {
        gtk_file_chooser_set_current_folder(chooser, panel.directory->c_str());
    }
    if (panel.name) {
        gtk_file_chooser_set_current_name(chooser, panel.name->c_str());
    }
    showPanel(made, panel.filter, std::move(answer), G_CALLBACK(panelResponse));
}

void GtkShell::showMessageDialog(const MessageDialog& dialog,
                                 std::function<void(DialogAnswer)> answer) {
    GtkWindow* parent = mainWindow();
    // The text goes in as an argument of "%s", so a percent sign in it, as in "50% done", is shown
    // and not read as a format.
    GtkWidget* made = gtk_message_dialog_new(
        parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        messageType(dialog.kind), GTK_BUTTONS_NONE, "%s", dialog.text.c_str());
    gtk_window_set_title(GTK_WINDOW(made), dialog.title.c_str());
    GtkWidget* cancel =
        gtk_dialog_add_button(GTK_DIALOG(made), dialog.cancelLabel.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(made), dialog.confirmLabel.c_str(), GTK_RESPONSE_ACCEPT);
    // Return on its own must not throw work away.
    gtk_dialog_set_default_response(GTK_DIALOG(made), GTK_RESPONSE_CANCEL);
    // Return presses the button that has the focus, so the default response alone would not be
    // enough.
    gtk_widget_grab_focus(cancel);
    g_signal_connect(made, "response", G_CALLBACK(dialogResponse),
                     new DialogRequest{std::move(answer)});
    gtk_window_present(GTK_WINDOW(made));
}

Status<std::monostate> GtkShell::printPage(std::string_view label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) {
        return Failure{fmt::format("there is no window labelled {}", label)};
    }
    auto operation = adoptRef(webkit_print_operation_new(it->second.view));
    PrintWait wait;
    g_signal_connect(operation.get(), "failed",
                     G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
                         // The message is copied because the error belongs to WebKit. This handler
                         // need not end the loop: WebKit emits "finished" after "failed".
                         static_cast<PrintWait*>(data)->error = error->message;
                     }),
                     &wait);
    g_signal_connect(operation.get(), "finished",
                     G_CALLBACK(+[](WebKitPrintOperation*, gpointer data) {
                         auto* waiting = static_cast<PrintWait*>(data);
                         waiting->finished = true;
                         // Without a loop the signal came while the print dialog call was still
                         // running; the flag alone then tells printPage not to wait.
                         if (waiting->loop != nullptr) {
                             g_main_loop_quit(waiting->loop);
                         }
                     }),
                     &wait);
    const auto response =
        webkit_print_operation_run_dialog(operation.get(), GTK_WINDOW(it->second.window));
    // A cancelled dialog starts no print job, so waiting for "finished" would hang. The same goes
    // for a job that has already finished.
    if (response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT && !wait.finished) {
        // The page keeps its print layout until WebKit has laid the pages out.
        wait.loop = g_main_loop_new(nullptr, FALSE);
        // Blocks this call but keeps dispatching main-thread events, so other handlers can run
        // before it returns. The window iterator is not used again afterwards.
        g_main_loop_run(wait.loop);
        g_main_loop_unref(wait.loop);
        wait.loop = nullptr;
    }
    // Both handlers point at the local wait, so they must be gone before it leaves the stack, even
    // if WebKit still holds the operation.
    g_signal_handlers_disconnect_by_data(operation.get(), &wait);
    // Only a reported error fails the call; a cancelled print counts as success.
    if (wait.error) {
        return Failure{*wait.error};
    }
    return std::monostate{};
}

} // namespace veradin
