#pragma once

// The shell on GTK 3 and WebKitGTK 4.1: a GtkApplication (one instance per session; a
// second launch hands its document to the first over D-Bus), windows holding web views on
// the stored pages, the command bridge as a script message handler with replies, and the
// GLib main loop as the main thread. The menu bar sits at the top of the main window and its
// accelerators belong to that window, so they work wherever the focus is inside it.

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/shell.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkAccelGroup GtkAccelGroup;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace veradin {

class GtkShell : public Shell {
  public:
    struct Options {
        std::string applicationId;
        std::string productName;
        std::string productVersion;
        std::string contentSecurityPolicy;
        std::filesystem::path dataDirectory;
        std::filesystem::path cacheDirectory;
        // Lets WebKitWebDriver control the main view. Only ever from an explicit flag.
        bool automation = false;
    };
    explicit GtkShell(Options options);
    ~GtkShell() override;

    // Registers with the session. When an instance already runs, hands it `document` (or
    // just raises it) and returns 0. Otherwise runs `build` once the application has
    // started (it opens the windows; its failure ends start-up with status 1), then the loop
    // until it ends, and returns the exit status.
    int run(const char* programName, const std::optional<std::string>& document,
            std::function<Status<std::monostate>()> build);

    Status<std::monostate> createWindow(const WindowConfig& config) override;
    bool hasWindow(std::string_view label) const override;
    Status<std::monostate> reloadPage(std::string_view label) override;
    Status<std::monostate> bringForward(std::string_view label) override;
    void setAppearance(Theme theme) override;
    Status<std::monostate> printPage(std::string_view label) override;
    Status<MenuHandle> addMenuItem(MenuHandle parent, const MenuItem& item) override;
    Status<std::monostate> setMenuItemChecked(MenuHandle item, bool checked) override;
    Status<std::monostate> setMenuItemEnabled(MenuHandle item, bool enabled) override;
    Status<std::monostate> replaceRecentMenu(const std::vector<MenuEntry>& entries) override;
    void showOpenPanel(const OpenPanel& panel, std::function<void(PanelAnswer)> answer) override;
    void showOpenFilesPanel(const OpenPanel& panel,
                            std::function<void(PathsAnswer)> answer) override;
    void showSavePanel(const SavePanel& panel, std::function<void(PanelAnswer)> answer) override;
    void showMessageDialog(const MessageDialog& dialog,
                           std::function<void(DialogAnswer)> answer) override;
    Status<std::monostate> openLink(std::string_view link) override;
    void emitEvent(std::string_view event, std::string_view payloadJson) override;
    bool requestExit(std::optional<int> code) override;
    [[noreturn]] void exitProcess(int status) override;
    bool isMainThread() const override;
    void postToMain(std::function<void()> task) override;
    void diagnostic(std::string_view text) override;
    std::filesystem::path dataDirectory() const override { return options_.dataDirectory; }

    // The application object, for hooks that attach to its signals (the quit guard).
    GtkApplication* application() const { return application_.get(); }
    // Hands a request of the system's to quit to the host, as a run event.
    EventOutcome requestSystemQuit() { return dispatchRunEvent(SystemQuitRequested{}); }

  private:
    struct Window {
        GtkWidget* window = nullptr; // owned by GTK (the application keeps it)
        WebKitWebView* view = nullptr;
        std::string page; // the stored page it shows
    };

    // An item of the menu bar; the references keep the widgets valid for the shell's life.
    struct MenuSlot {
        GObjectPtr<GtkWidget> item;
        GObjectPtr<GtkWidget> submenu; // submenus only
        MenuItemKind kind = MenuItemKind::action;
        unsigned long activateHandler = 0;
    };

    WebKitWebContext* webContext();
    // The main window, for panels and dialogs to stay above; nullptr when it is gone.
    GtkWindow* mainWindow() const;
    // The main window's record; nullptr when there is none.
    const Window* mainRecord() const;
    MenuSlot* menuSlot(MenuHandle handle);
    // Places the menu bar and its accelerators in the main window.
    void attachMenuBar(GtkWidget* window, GtkWidget* view);
    void runEditingCommand(StandardEditItem command);
    // -1 to go on as the running instance, or the exit status after handing over.
    int registerOrForward();
    void onActivate();
    void forget(const std::string& label);
    // Shows a window's view once its page can be seen (see createWindow).
    void revealView(std::string_view label);

    Options options_;
    std::thread::id mainThread_;
    // Declared context first so that it is released last: the application's views use it.
    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<GtkApplication> application_;
    std::map<std::string, Window, std::less<>> windows_;
    // The label of the window configured as the main one; empty until it is created.
    std::string mainLabel_;
    GObjectPtr<GtkWidget> menuBar_;
    GObjectPtr<GtkAccelGroup> accelGroup_;
    std::vector<MenuSlot> menu_; // handle n is menu_[n - 1]
    std::optional<MenuHandle> recentMenu_;
    // Whether the desktop asked for dark windows when the application started; Theme::none
    // restores it.
    std::optional<bool> desktopPrefersDark_;
    std::function<Status<std::monostate>()> build_;
    std::optional<std::string> forward_;
    bool built_ = false;
    bool running_ = false;
    int exitStatus_ = 0;

    friend struct GtkShellSignals;
    friend struct GtkMenuSignals;
};

} // namespace veradin
