#include "shell/headless/headless_shell.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace veradin {

HeadlessShell::HeadlessShell(Options options)
    : options_(std::move(options)), mainThread_(std::this_thread::get_id()) {}

Result<std::monostate, std::string> HeadlessShell::createWindow(const WindowConfig& config) {
    if (!options_.noWindows.empty()) {
        return options_.noWindows;
    }
    if (!windows_.emplace(config.label, config).second) {
        return fmt::format("a window labelled {} already exists", config.label);
    }
    return std::monostate{};
}

bool HeadlessShell::hasWindow(std::string_view label) const {
    return windows_.find(label) != windows_.end();
}

Result<std::monostate, std::string> HeadlessShell::bringForward(std::string_view label) {
    if (!hasWindow(label)) {
        return fmt::format("no window labelled {}", label);
    }
    broughtForward_.emplace_back(label);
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

void HeadlessShell::pressCloseButton(std::string_view label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) {
        return;
    }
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
        if (!posted_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) {
            lock.unlock();
            runPending();
            return done();
        }
    }
}

} // namespace veradin
