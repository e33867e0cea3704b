#pragma once

// The shell on GTK 3 and WebKitGTK 4.1: a GtkApplication (one instance per session; a
// second launch hands its document to the first over D-Bus), windows holding web views on
// the stored pages, the command bridge as a script message handler with replies, and the
// GLib main loop as the main thread.

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/shell.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWidget GtkWidget;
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
            std::function<Result<std::monostate, std::string>()> build);

    Result<std::monostate, std::string> createWindow(const WindowConfig& config) override;
    bool hasWindow(std::string_view label) const override;
    Result<std::monostate, std::string> bringForward(std::string_view label) override;
    void emitEvent(std::string_view event, std::string_view payloadJson) override;
    Result<std::monostate, std::string> replaceRecentMenu(const std::vector<MenuEntry>&) override {
        return std::string("the menu was never built");
    }
    bool requestExit(std::optional<int> code) override;
    [[noreturn]] void exitProcess(int status) override;
    bool isMainThread() const override;
    void postToMain(std::function<void()> task) override;
    void diagnostic(std::string_view text) override;
    std::filesystem::path dataDirectory() const override { return options_.dataDirectory; }

    // The application object, for hooks that attach to its signals (the quit guard).
    GtkApplication* application() const { return application_.get(); }

  private:
    struct Window {
        GtkWidget* window = nullptr; // owned by GTK (the application keeps it)
        WebKitWebView* view = nullptr;
    };

    WebKitWebContext* webContext();
    // -1 to go on as the running instance, or the exit status after handing over.
    int registerOrForward();
    void onActivate();
    void forget(const std::string& label);

    Options options_;
    std::thread::id mainThread_;
    // Declared context first so that it is released last: the application's views use it.
    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<GtkApplication> application_;
    std::map<std::string, Window, std::less<>> windows_;
    std::function<Result<std::monostate, std::string>()> build_;
    std::optional<std::string> forward_;
    bool built_ = false;
    bool running_ = false;
    int exitStatus_ = 0;

    friend struct GtkShellSignals;
};

} // namespace veradin
