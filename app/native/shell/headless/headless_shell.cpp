#include "shell/headless/headless_shell.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace veradin {

// The constructing thread becomes the main thread for good, so build the shell on the thread that
// will call runPending or runUntil.
HeadlessShell::HeadlessShell(Options options)
    : options_(std::move(options)), mainThread_(std::this_thread::get_id()) {}

Status<std::monostate> HeadlessShell::createWindow(const WindowConfig& config) {
    if (!options_.noWindows.empty()) {
        return Failure{options_.noWindows};
    }
    if (!windows_.emplace(config.label, config).second) {
        return Failure{fmt::format("a window labelled {} already exists", config.label)};
    }
    return std::monostate{};
}

bool HeadlessShell::hasWindow(std::string_view label) const {
    return windows_.find(label) != windows_.end();
}

Status<std::monostate> HeadlessShell::bringForward(std::string_view label) {
    if (!hasWindow(label)) {
        return Failure{fmt::format("there is no window labelled {}", label)};
    }
    broughtForward_.emplace_back(label);
    return std::monostate{};
}

void HeadlessShell::setAppearance(Theme theme) {
    appearance_ = theme;
}

Status<std::monostate> HeadlessShell::printPage(std::string_view label) {
    if (!options_.noWindows.empty()) {
        return Failure{options_.noWindows};
    }
    if (!hasWindow(label)) {
        return Failure{fmt::format("there is no window labelled {}", label)};
    }
    printed_.emplace_back(label);
    return std::monostate{};
}

Status<MenuHandle> HeadlessShell::addMenuItem(MenuHandle parent, const MenuItem& item) {
    const bool intoBar = parent == kMenuBar;
    if (!intoBar) {
        auto record = menuItem(parent);
        if (!record || record->item.kind != MenuItemKind::submenu) {
            return Failure{"a menu item can only be added to the bar or a submenu"};
        }
    }
    if (intoBar && item.kind != MenuItemKind::submenu) {
        return Failure{"the menu bar holds submenus only"};
    }
    if (item.kind == MenuItemKind::recentFiles && recentHandle_) {
        return Failure{"the menu bar has an Open Recent submenu already"};
    }
    menu_.push_back(MenuRecord{item, parent, {}});
    const auto handle = static_cast<MenuHandle>(menu_.size());
    if (intoBar) {
        bar_.push_back(handle);
    } else {
        menu_[static_cast<std::size_t>(parent) - 1].children.push_back(handle);
    }
    if (item.kind == MenuItemKind::recentFiles) {
        recentHandle_ = handle;
    }
    return handle;
}

std::optional<HeadlessShell::MenuRecord> HeadlessShell::menuItem(MenuHandle handle) const {
    const auto index = static_cast<std::size_t>(handle);
    // Handle 0 is the bar, which has no record; without this test, index - 1 would wrap around.
    if (index == 0 || index > menu_.size()) {
        return std::nullopt;
    }
    return menu_[index - 1];
}

Status<std::monostate> HeadlessShell::setMenuItemChecked(MenuHandle item, bool checked) {
    if (auto refused = refusals_.find(item); refused != refusals_.end()) {
        return Failure{refused->second};
    }
    auto record = menuItem(item);
    if (!record || record->item.kind != MenuItemKind::check) {
        return Failure{"only a check item has a check mark"};
    }
    menu_[static_cast<std::size_t>(item) - 1].item.checked = checked;
    return std::monostate{};
}

Status<std::monostate> HeadlessShell::setMenuItemEnabled(MenuHandle item, bool enabled) {
    if (auto refused = refusals_.find(item); refused != refusals_.end()) {
        return Failure{refused->second};
    }
    if (!menuItem(item)) {
        return Failure{"there is no such menu item"};
    }
    menu_[static_cast<std::size_t>(item) - 1].item.enabled = enabled;
    return std::monostate{};
}

Status<std::monostate> HeadlessShell::replaceRecentMenu(const std::vector<MenuEntry>& entries) {
    if (!recentHandle_) {
        return Failure{"the menu bar has no Open Recent submenu"};
    }
    if (auto refused = refusals_.find(*recentHandle_); refused != refusals_.end()) {
        return Failure{refused->second};
    }
    recent_ = entries;
    return std::monostate{};
}

void HeadlessShell::chooseMenuItem(MenuHandle handle) {
    auto record = menuItem(handle);
    if (!record || !record->item.enabled) {
        return;
    }
    auto& item = menu_[static_cast<std::size_t>(handle) - 1].item;
    // The mark turns before the id goes out, so a handler that reads the item sees the new state.
    // Refusals are not consulted here: they apply to updates by the program, not to the user's
    // choice.
    if (item.kind == MenuItemKind::check) {
        item.checked = !item.checked;
    }
    if (item.kind == MenuItemKind::action || item.kind == MenuItemKind::check) {
        dispatchMenuChoice(item.id);
    }
}

void HeadlessShell::refuseMenuUpdates(MenuHandle handle, std::string text) {
    refusals_[handle] = std::move(text);
}

void HeadlessShell::scriptPanel(std::optional<std::string> chosen) {
    std::lock_guard lock(mutex_);
    panelScript_.push_back(std::move(chosen));
}

void HeadlessShell::scriptFilesPanel(std::vector<std::string> chosen) {
    std::lock_guard lock(mutex_);
    filesPanelScript_.push_back(std::move(chosen));
}

void HeadlessShell::scriptDialog(bool confirm) {
    std::lock_guard lock(mutex_);
    dialogScript_.push_back(confirm);
}

std::vector<HeadlessShell::Shown> HeadlessShell::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

namespace {

// Takes the oldest answer off the script, or gives the fallback when none is left. The caller must
// hold mutex_.
template <typename Script> auto nextAnswer(Script& script, typename Script::value_type fallback) {
    if (script.empty()) {
        return fallback;
    }
    auto answer = std::move(script.front());
    script.pop_front();
    return answer;
}

} // namespace

void HeadlessShell::showPanel(Shown panel, const std::function<void(PanelAnswer)>& answer) {
    if (!options_.noWindows.empty()) {
        answer(Failure{options_.noWindows});
        return;
    }
    std::optional<std::string> chosen;
    {
        std::lock_guard lock(mutex_);
        shown_.push_back(std::move(panel));
        chosen = nextAnswer(panelScript_, std::nullopt);
    }
    answer(std::move(chosen));
}

void HeadlessShell::showOpenPanel(const OpenPanel& panel, std::function<void(PanelAnswer)> answer) {
    showPanel(panel, answer);
}

void HeadlessShell::showOpenFilesPanel(const OpenPanel& panel,
                                       std::function<void(PathsAnswer)> answer) {
    if (!options_.noWindows.empty()) {
        answer(Failure{options_.noWindows});
        return;
    }
    std::vector<std::string> chosen;
    {
        std::lock_guard lock(mutex_);
        shown_.emplace_back(panel);
        chosen = nextAnswer(filesPanelScript_, std::vector<std::string>{});
    }
    answer(std::move(chosen));
}

void HeadlessShell::showSavePanel(const SavePanel& panel, std::function<void(PanelAnswer)> answer) {
    showPanel(panel, answer);
}

void HeadlessShell::showMessageDialog(const MessageDialog& dialog,
                                      std::function<void(DialogAnswer)> answer) {
    if (!options_.noWindows.empty()) {
        answer(Failure{options_.noWindows});
        return;
    }
    bool confirmed = false;
    {
        std::lock_guard lock(mutex_);
        shown_.emplace_back(dialog);
        confirmed = nextAnswer(dialogScript_, false);
    }
    answer(confirmed);
}

Status<std::monostate> HeadlessShell::openLink(std::string_view link) {
    if (!options_.noWindows.empty()) {
        return Failure{options_.noWindows};
    }
    openedLinks_.emplace_back(link);
    return std::monostate{};
}

void HeadlessShell::emitEvent(std::string_view event, std::string_view payloadJson) {
    std::lock_guard lock(mutex_);
    events_.push_back(Event{std::string(event), std::string(payloadJson)});
}

bool HeadlessShell::requestExit(std::optional<int> code) {
    if (!loopRunning_) {
        return false;
    }
    // A prevented request leaves the loop running and still returns true, because false only means
    // there was no loop. If it proceeds, code 3 is kept as 3 and a missing code as 0, and later
    // requests return false.
    if (dispatchRunEvent(ExitRequested{code}) == EventOutcome::proceed) {
        exitCode_ = code.value_or(0);
        loopRunning_ = false;
    }
    return true;
}

void HeadlessShell::exitProcess(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

bool HeadlessShell::isMainThread() const {
    return std::this_thread::get_id() == mainThread_;
}

void HeadlessShell::postToMain(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
}

void HeadlessShell::diagnostic(std::string_view text) {
    std::string line = fmt::format("ACH: {}\n", text);
    if (options_.echoDiagnostics) {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
    std::lock_guard lock(mutex_);
    // Kept without the newline: "abc" is echoed as "ACH: abc" plus a line end, but stored as "ACH:
    // abc".
    diagnostics_.push_back(line.substr(0, line.size() - 1));
}

std::vector<HeadlessShell::Event> HeadlessShell::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> HeadlessShell::diagnostics() const {
    std::lock_guard lock(mutex_);
    return diagnostics_;
}

std::optional<WindowConfig> HeadlessShell::window(std::string_view label) const {
    auto it = windows_.find(label);
    if (it == windows_.end()) {
        return std::nullopt;
    }
    return it->second;
}

Status<std::monostate> HeadlessShell::reloadPage(std::string_view label) {
    if (!windows_.contains(label)) {
        return Failure{fmt::format("there is no window labelled {}", label)};
    }
    reloaded_.emplace_back(label);
    return std::monostate{};
}

void HeadlessShell::pressCloseButton(std::string_view label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) {
        return;
    }
    // The record is still present while the handler runs, so hasWindow stays true until the close
    // goes ahead.
    if (dispatchWindowEvent(label, WindowEvent::closeRequested) == EventOutcome::proceed) {
        windows_.erase(it);
    }
}

void HeadlessShell::openFiles(std::vector<std::string> urls) {
    dispatchRunEvent(FilesOpened{std::move(urls)});
}

std::size_t HeadlessShell::runPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapping the queue out lets tasks run without the lock, so they can post more. Those
        // wait for the next call and are not in this count.
        batch.swap(tasks_);
    }
    for (auto& task : batch) {
        task();
    }
    return batch.size();
}

bool HeadlessShell::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        runPending();
        if (done()) {
            return true;
        }
        std::unique_lock lock(mutex_);
        // Only a posted task wakes this wait. If `done` turns true without one, it is noticed at
        // the deadline.
        if (!posted_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) {
            lock.unlock();
            // runPending locks mutex_ itself, hence the unlock before it. This last pass picks up
            // tasks posted right at the deadline, before `done` is asked a final time.
            runPending();
            return done();
        }
    }
}

} // namespace veradin
