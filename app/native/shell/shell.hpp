#pragma once

// The only door to the platform. Command bodies and handlers reach windows, pages, the run
// loop, the main thread and standard error through this interface and nothing else, so the
// GTK backend (shell/gtk) and the display-free backend (shell/headless, for tests and the
// command-line tool) are interchangeable.

#include "bridge/command_result.hpp"
#include "bridge/failure.hpp"
#include "state/theme.hpp"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace veradin {

// A window of the application and the page it shows.
struct WindowConfig {
    std::string label;
    std::string page; // an asset stored in the executable, e.g. "index.html"
    std::string title;
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
    // The application's main window: it holds the menu bar and its accelerators, runs the
    // standard editing items, keeps panels and dialogs above it, comes forward when the
    // system hands documents over, and is the one view an automation session drives.
    bool isMain = false;
};

// closeRequested: the close button. pageEnded: the process showing the window's page ended
// (a crash, the system's memory limit); the window shows its last frame and answers nothing.
enum class WindowEvent { closeRequested, pageEnded };

// Whether the shell goes on with what it was about to do or drops it.
enum class EventOutcome { proceed, prevent };

// The run loop is asked to stop; `code` is empty when the shell raised the request itself.
struct ExitRequested {
    std::optional<int> code;
};
// The system hands documents over; `urls` as the system lists them.
struct FilesOpened {
    std::vector<std::string> urls;
};
// The system asks the application to quit (a signal, the session ending). `prevent` means the
// application stays while the page asks the user; the shell then holds the session's end.
struct SystemQuitRequested {};
using RunEvent = std::variant<ExitRequested, FilesOpened, SystemQuitRequested>;

// --- menu bar ------------------------------------------------------------------------------

// An item of the menu bar as the shell gave it out; only the shell knows what stands behind.
enum class MenuHandle : std::uint32_t {};
// Where the submenus of the bar itself are added.
inline constexpr MenuHandle kMenuBar{0};

// The editing commands the web view carries out itself; they send nothing to the pages.
enum class StandardEditItem { cut, copy, paste, selectAll };

enum class MenuItemKind {
    action,      // sends `id` when chosen
    check,       // sends `id` when chosen and shows a check mark
    submenu,     // holds the items added under it
    recentFiles, // a submenu whose items replaceRecentMenu replaces; one per bar
    separator,
    standardEdit, // runs `standard` in the main window's web view
};

struct MenuItem {
    MenuItemKind kind = MenuItemKind::action;
    std::string label;
    std::string id;
    // "CmdOrCtrl+Shift+S", "F1"; empty for none. CmdOrCtrl is Control here.
    std::string accelerator;
    bool checked = false;
    bool enabled = true;
    StandardEditItem standard = StandardEditItem::cut;
};

// An entry of a menu that sends `id` to the pages when chosen.
struct MenuEntry {
    std::string label;
    std::string id;
    bool enabled = true;
};

// A custom item was chosen: its id.
using MenuHandler = std::function<void(std::string_view id)>;

// --- panels and dialogs --------------------------------------------------------------------

// A named group of file extensions (without dots) a panel offers.
struct FileDialogFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct OpenPanel {
    FileDialogFilter filter;
    bool multiple = false; // several files may be chosen at once
};

struct SavePanel {
    FileDialogFilter filter;
    std::optional<std::string> directory; // where the panel starts; the system's choice if none
    std::optional<std::string> name;      // the name field's preset
};

// The chosen path as the system gave it (its bytes need not be UTF-8), nothing when
// cancelled, or the failure text of a shell that cannot show panels.
using PanelAnswer = Status<std::optional<std::string>>;
// The chosen paths of a panel that takes several files, none when cancelled.
using PathsAnswer = Status<std::vector<std::string>>;

enum class MessageKind { info, warning, error };

// A question with a confirming and a cancelling button.
struct MessageDialog {
    MessageKind kind = MessageKind::warning;
    std::string title;
    std::string text;
    std::string confirmLabel;
    std::string cancelLabel;
};

// True when the confirming button was chosen; or the failure text of a shell without dialogs.
using DialogAnswer = Status<bool>;

// A command call from a page: the message as the page sent it, and the answer, to be given
// exactly once and on the main thread.
using CommandHandler =
    std::function<void(std::string_view message, std::function<void(CommandOutcome)> answer)>;
using WindowEventHandler = std::function<EventOutcome(std::string_view label, WindowEvent)>;
using RunEventHandler = std::function<EventOutcome(const RunEvent&)>;

class Shell {
  public:
    Shell() = default;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
    virtual ~Shell() = default;

    // --- windows -------------------------------------------------------------------------
    // Opens a window on one of the stored pages. Fails with the window layer's text.
    virtual Status<std::monostate> createWindow(const WindowConfig& config) = 0;
    virtual bool hasWindow(std::string_view label) const = 0;
    // Restores the window if minimised, shows it and gives it the keyboard focus, in that
    // order; the first step that fails ends it with its text.
    virtual Status<std::monostate> bringForward(std::string_view label) = 0;
    // Loads the window's page afresh, in a new web process if its own has ended. Fails with
    // the window layer's text.
    virtual Status<std::monostate> reloadPage(std::string_view label) = 0;
    // Light, dark, or what the desktop had at start (Theme::none), for every window open now
    // and later.
    virtual void setAppearance(Theme theme) = 0;
    // Asks the window's web view to print its page through the system's print panel, and
    // returns once the panel is answered and the page has been handed to the printer.
    virtual Status<std::monostate> printPage(std::string_view label) = 0;

    // --- menu bar ------------------------------------------------------------------------
    // Adds `item` at the end of `parent` (kMenuBar or a submenu). The bar is attached to the
    // main window. Fails with the menu layer's text.
    virtual Status<MenuHandle> addMenuItem(MenuHandle parent, const MenuItem& item) = 0;
    virtual Status<std::monostate> setMenuItemChecked(MenuHandle item, bool checked) = 0;
    virtual Status<std::monostate> setMenuItemEnabled(MenuHandle item, bool enabled) = 0;
    // Replaces every item of the Open Recent submenu; fails with the menu layer's text.
    virtual Status<std::monostate> replaceRecentMenu(const std::vector<MenuEntry>& entries) = 0;

    // --- panels and dialogs, on the main thread; each answers exactly once ------------------
    virtual void showOpenPanel(const OpenPanel& panel, std::function<void(PanelAnswer)> answer) = 0;
    // The open panel with several files to choose (`panel.multiple` is set).
    virtual void showOpenFilesPanel(const OpenPanel& panel,
                                    std::function<void(PathsAnswer)> answer) = 0;
    virtual void showSavePanel(const SavePanel& panel, std::function<void(PanelAnswer)> answer) = 0;
    virtual void showMessageDialog(const MessageDialog& dialog,
                                   std::function<void(DialogAnswer)> answer) = 0;

    // --- the desktop ------------------------------------------------------------------------
    // Opens a web or file link with the desktop's default handler, on the main thread. The
    // caller has checked the link. Fails with a text that names the link.
    virtual Status<std::monostate> openLink(std::string_view link) = 0;

    // --- pages ---------------------------------------------------------------------------
    // Delivers a named event with a JSON payload to every listener in every page. Delivery
    // failures are dropped: a page that is gone cannot hear it anyway.
    virtual void emitEvent(std::string_view event, std::string_view payloadJson) = 0;

    // --- run loop ------------------------------------------------------------------------
    // Asks the run loop to stop. The run-event handler sees the request first and may
    // prevent it. Returns false when there is no running loop to hand the request to.
    virtual bool requestExit(std::optional<int> code) = 0;
    // Ends the process at once with `status`, after the shell's own clean-up.
    [[noreturn]] virtual void exitProcess(int status) = 0;

    // --- threads -------------------------------------------------------------------------
    virtual bool isMainThread() const = 0;
    // Queues `task` to run on the main thread, from any thread. Never runs it inline.
    virtual void postToMain(std::function<void()> task) = 0;

    // --- diagnostics and data ------------------------------------------------------------
    // Writes "ACH: " + text as one line on standard error.
    virtual void diagnostic(std::string_view text) = 0;
    // The per-user application data directory ($XDG_DATA_HOME/<application id>).
    virtual std::filesystem::path dataDirectory() const = 0;

    // --- handlers the host installs before the application is built -----------------------
    void setWindowEventHandler(WindowEventHandler handler) {
        windowEventHandler_ = std::move(handler);
    }
    void setRunEventHandler(RunEventHandler handler) { runEventHandler_ = std::move(handler); }
    void setCommandHandler(CommandHandler handler) { commandHandler_ = std::move(handler); }
    void setMenuHandler(MenuHandler handler) { menuHandler_ = std::move(handler); }

    // Runs `start` on the main thread and waits until it calls its completion with the
    // answer; for worker threads whose native work (a panel, a dialog) must happen on the
    // main thread while the loop keeps serving everything else. Returns nothing when the
    // shell stops before the answer comes (see `closeMainCalls`), or when called on the
    // main thread and `start` does not answer at once (the loop cannot be blocked).
    template <typename T>
    std::optional<T> callOnMain(std::function<void(std::function<void(T)> answer)> start);

    // Releases every worker waiting in `callOnMain` and makes later calls return nothing at
    // once. The host calls it when the run loop has ended, before joining its workers.
    void closeMainCalls();

  protected:
    EventOutcome dispatchWindowEvent(std::string_view label, WindowEvent event) {
        return windowEventHandler_ ? windowEventHandler_(label, event) : EventOutcome::proceed;
    }
    EventOutcome dispatchRunEvent(const RunEvent& event) {
        return runEventHandler_ ? runEventHandler_(event) : EventOutcome::proceed;
    }
    void dispatchMenuChoice(std::string_view id) {
        if (menuHandler_) {
            menuHandler_(id);
        }
    }
    void dispatchCommand(std::string_view message, std::function<void(CommandOutcome)> answer) {
        if (commandHandler_) {
            commandHandler_(message, std::move(answer));
        } else {
            answer(Failure{"the application is not ready for commands"});
        }
    }

  private:
    WindowEventHandler windowEventHandler_;
    RunEventHandler runEventHandler_;
    CommandHandler commandHandler_;
    MenuHandler menuHandler_;

    std::mutex callMutex_;
    std::condition_variable callAnswered_;
    bool callsClosed_ = false;
};

template <typename T>
std::optional<T> Shell::callOnMain(std::function<void(std::function<void(T)> answer)> start) {
    struct Pending {
        std::optional<T> value;
        bool answered = false;
    };
    auto pending = std::make_shared<Pending>();
    auto answer = [this, pending](T value) {
        {
            std::lock_guard lock(callMutex_);
            if (pending->answered) {
                return;
            }
            pending->value = std::move(value);
            pending->answered = true;
        }
        callAnswered_.notify_all();
    };
    if (isMainThread()) {
        start(answer);
        std::lock_guard lock(callMutex_);
        return pending->value;
    }
    {
        std::lock_guard lock(callMutex_);
        if (callsClosed_) {
            return std::nullopt;
        }
    }
    postToMain([start = std::move(start), answer]() mutable { start(answer); });
    std::unique_lock lock(callMutex_);
    callAnswered_.wait(lock, [&] { return pending->answered || callsClosed_; });
    return pending->value;
}

inline void Shell::closeMainCalls() {
    {
        std::lock_guard lock(callMutex_);
        callsClosed_ = true;
    }
    callAnswered_.notify_all();
}

} // namespace veradin
