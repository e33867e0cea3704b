#pragma once

// The shell without a display, for the unit tests and veradin-cli. Windows are records,
// events are kept in order, the "main thread" is the thread that made the shell and runs
// posted tasks when asked (runPending, runUntil), and diagnostics are kept and, if asked,
// written to standard error as the GTK shell writes them. The menu bar is a tree of records;
// panels and the message dialog answer from a script the test sets, and cancel without one.

#include "shell/shell.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace veradin {

class HeadlessShell : public Shell {
  public:
    struct Options {
        std::filesystem::path dataDirectory;
        bool echoDiagnostics = false;
        // Without windows (veradin-cli) every window a command asks for is refused with
        // this text; empty means windows are kept as records.
        std::string noWindows;
    };
    explicit HeadlessShell(Options options);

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

    // --- what a test drives and inspects --------------------------------------------------
    struct Event {
        std::string name;
        std::string payload;
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events() const;
    std::vector<std::string> diagnostics() const;
    std::optional<WindowConfig> window(std::string_view label) const;
    // Labels of the windows brought forward, in order.
    std::vector<std::string> broughtForward() const { return broughtForward_; }
    // Labels of the windows whose pages were printed, in order.
    std::vector<std::string> printed() const { return printed_; }
    // The links handed to the desktop, in order.
    std::vector<std::string> openedLinks() const { return openedLinks_; }
    Theme appearance() const { return appearance_; }
    // The code of the exit that went through, once one has.
    std::optional<int> exitCode() const { return exitCode_; }

    // The user presses the window's close button; the window closes unless prevented.
    void pressCloseButton(std::string_view label);
    // The process showing the window's page ends.
    void endPage(std::string_view label) { dispatchWindowEvent(label, WindowEvent::pageEnded); }
    // Labels of the windows whose pages were loaded again, in order.
    std::vector<std::string> reloaded() const { return reloaded_; }
    // The system hands files over.
    void openFiles(std::vector<std::string> urls);
    // The system asks the application to quit, as a signal or the session's end does.
    EventOutcome requestSystemQuit() { return dispatchRunEvent(SystemQuitRequested{}); }
    // The shell asks to stop by itself (no code), as when its last window would close.
    void requestExitWithoutCode() { requestExit(std::nullopt); }
    // Whether requestExit finds a loop to stop; without one exit_app must end the process.
    void setLoopRunning(bool running) { loopRunning_ = running; }

    // --- the menu bar ------------------------------------------------------------------------
    struct MenuRecord {
        MenuItem item; // `checked` and `enabled` as they stand now
        MenuHandle parent{};
        std::vector<MenuHandle> children;
    };
    // The item behind `handle`, or nothing for a handle the shell never gave out.
    std::optional<MenuRecord> menuItem(MenuHandle handle) const;
    // The submenus of the bar, in order.
    std::vector<MenuHandle> menuBar() const { return bar_; }
    // What Open Recent holds now.
    std::vector<MenuEntry> recentMenu() const { return recent_; }
    // The user chooses the item: a check item turns its mark over, then its id goes out.
    void chooseMenuItem(MenuHandle handle);
    // Every later update of `handle` fails with `text`, as a menu layer might.
    void refuseMenuUpdates(MenuHandle handle, std::string text);

    // --- panels and dialogs ---------------------------------------------------------------
    // The next panel answers `chosen` (nothing is Cancel); the next dialog answers `confirm`.
    void scriptPanel(std::optional<std::string> chosen);
    // The next panel of several files answers `chosen` (empty is Cancel).
    void scriptFilesPanel(std::vector<std::string> chosen);
    void scriptDialog(bool confirm);
    using Shown = std::variant<OpenPanel, SavePanel, MessageDialog>;
    // Every panel and dialog shown, in order.
    std::vector<Shown> shown() const;

    // On the main thread: runs every task posted so far. Returns how many ran.
    std::size_t runPending();
    // On the main thread: runs posted tasks as they come until `done` holds or `timeout`
    // passes. Returns whether `done` held.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  private:
    // Records `panel` and answers the next scripted path (nothing, as Cancel, without one).
    void showPanel(Shown panel, const std::function<void(PanelAnswer)>& answer);

    Options options_;
    std::thread::id mainThread_;
    std::map<std::string, WindowConfig, std::less<>> windows_;
    std::optional<int> exitCode_;
    std::vector<std::string> broughtForward_;
    std::vector<std::string> printed_;
    std::vector<std::string> reloaded_;
    std::vector<std::string> openedLinks_;
    Theme appearance_ = Theme::none;
    std::vector<MenuRecord> menu_; // handle n is menu_[n - 1]
    std::vector<MenuHandle> bar_;
    std::optional<MenuHandle> recentHandle_;
    std::vector<MenuEntry> recent_;
    std::map<MenuHandle, std::string> refusals_;
    bool loopRunning_ = true;

    mutable std::mutex mutex_; // guards the three below: workers post and diagnose
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
    std::vector<Event> events_;
    std::vector<std::string> diagnostics_;
    std::deque<std::optional<std::string>> panelScript_;
    std::deque<std::vector<std::string>> filesPanelScript_;
    std::deque<bool> dialogScript_;
    std::vector<Shown> shown_;
};

} // namespace veradin
