#include "shell/gtk/gtk_quit_guard.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

namespace veradin {

GtkQuitGuard::GtkQuitGuard(GtkShell& shell) : shell_(shell) {
    // Without this GTK never hears from the session manager, and query-end never comes.
    g_object_set(shell_.application(), "register-session", TRUE, nullptr);
}

GtkQuitGuard::~GtkQuitGuard() {
    for (guint source : signalSources_) {
        g_source_remove(source);
    }
    if (queryEndHandler_ != 0) {
        g_signal_handler_disconnect(shell_.application(), queryEndHandler_);
    }
    if (logoutInhibit_ != 0) {
        gtk_application_uninhibit(shell_.application(), logoutInhibit_);
    }
}

void GtkQuitGuard::install() {
    if (!signalSources_.empty()) {
        return;
    }
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        signalSources_.push_back(g_unix_signal_add(signal, &GtkQuitGuard::onSignal, this));
    }
    const bool sessionEnd = g_signal_lookup("query-end", G_OBJECT_TYPE(shell_.application())) != 0;
    if (sessionEnd) {
        queryEndHandler_ = g_signal_connect(shell_.application(), "query-end",
                                            G_CALLBACK(&GtkQuitGuard::onQueryEnd), this);
    }
    shell_.diagnostic(sessionEnd
                          ? "system quit guard on SIGTERM, SIGINT, SIGHUP and the session's end"
                          : "system quit guard on SIGTERM, SIGINT and SIGHUP; this GTK has no "
                            "query-end, the session's end stays unguarded");
}

gboolean GtkQuitGuard::onSignal(gpointer self) {
    auto* guard = static_cast<GtkQuitGuard*>(self);
    // A second signal while the page is still asking asks again; it never forces the end.
    guard->shell_.requestSystemQuit();
    return G_SOURCE_CONTINUE;
}

void GtkQuitGuard::onQueryEnd(GtkApplication* application, gpointer self) {
    auto* guard = static_cast<GtkQuitGuard*>(self);
    if (guard->shell_.requestSystemQuit() == EventOutcome::proceed) {
        if (guard->logoutInhibit_ != 0) {
            gtk_application_uninhibit(application, guard->logoutInhibit_);
            guard->logoutInhibit_ = 0;
        }
        return;
    }
    // The session manager holds the logout (and tells the user why) while the page asks;
    // the page ends the process itself with exit_app.
    if (guard->logoutInhibit_ == 0) {
        guard->logoutInhibit_ = gtk_application_inhibit(
            application, nullptr, GTK_APPLICATION_INHIBIT_LOGOUT, "There are unsaved changes");
    }
}

} // namespace veradin
