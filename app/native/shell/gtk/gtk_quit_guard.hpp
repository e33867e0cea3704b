#pragma once

// The system's ways of asking this application to quit on Linux, each handed to the host as
// a SystemQuitRequested run event: SIGTERM, SIGINT and SIGHUP, and the session's end
// (GtkApplication's query-end, where logout is inhibited while the host prevents the quit
// because the page is asking about unsaved changes).

#include "shell/gtk/gtk_shell.hpp"

#include <glib.h>

#include <vector>

namespace veradin {

class GtkQuitGuard {
  public:
    // Asks to take part in the session's end; the application must not have started yet.
    explicit GtkQuitGuard(GtkShell& shell);
    GtkQuitGuard(const GtkQuitGuard&) = delete;
    GtkQuitGuard& operator=(const GtkQuitGuard&) = delete;
    // Removes every hook and drops a logout inhibit still held.
    ~GtkQuitGuard();

    // Installs the hooks and writes one diagnostic line naming them. Once only.
    void install();

  private:
    static gboolean onSignal(gpointer self);
    static void onQueryEnd(GtkApplication* application, gpointer self);

    GtkShell& shell_;
    std::vector<guint> signalSources_;
    gulong queryEndHandler_ = 0;
    guint logoutInhibit_ = 0;
};

} // namespace veradin
