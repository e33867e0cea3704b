#pragma once

// The four objects every command and handler shares. Each guards itself: NativeTheme and
// PendingOpen with one lock each, Unsaved with one atomic flag, SettingsStore with one lock
// around each change of the settings file and an atomic count of what Open Recent shows. No
// lock is held while calling out.

#include "bridge/failure.hpp"
#include "state/state_registry.hpp"
#include "state/theme.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace veradin {

struct SettingsStore {
    // Where the settings file lives when not in the data directory (tests use this).
    std::optional<std::filesystem::path> overridePath;

    // The recent list changes on workers: each change reads, changes and writes the file
    // holding `changeLock`, so that none is lost, and takes the next number of `changes`.
    std::mutex changeLock;
    std::uint64_t changes = 0; // under changeLock
    // The number of the change Open Recent shows, read and set on the main thread only; a
    // change whose turn on the main thread comes after a later one's is not shown.
    std::atomic<std::uint64_t> shown{0};
};

class NativeTheme {
  public:
    Theme get() const {
        std::lock_guard lock(mutex_);
        return theme_;
    }
    void set(Theme theme) {
        std::lock_guard lock(mutex_);
        theme_ = theme;
    }

  private:
    mutable std::mutex mutex_;
    Theme theme_ = Theme::none;
};

// Whether the page holds unsaved changes. True until the page first says otherwise.
class Unsaved {
  public:
    bool exchange(bool unsaved) { return value_.exchange(unsaved); }
    bool load() const { return value_.load(); }

  private:
    std::atomic<bool> value_{true};
};

// At most one document path waiting for the page, and whether the page has asked for it.
class PendingOpen {
  public:
    explicit PendingOpen(std::optional<std::string> path = std::nullopt) : path_(std::move(path)) {}

    struct Taken {
        std::optional<std::string> path;
        bool becameReady = false; // this call was the page's first
    };
    // Marks the page ready and takes the waiting path out.
    Taken take();

    // Hands a path over: stored (replacing any earlier one) while the page is not ready.
    // Returns true when it was stored, false when the page is ready and the caller must send
    // it on itself.
    bool offer(std::string path);

    bool isReady() const;

    // The page's web process ended at `now`: the page is not ready (documents handed over
    // wait for it again) until the page loaded again asks. True when it also ended less than
    // kQuickEnd before, so that loading it once more would only end the same way.
    bool pageEnded(std::chrono::steady_clock::time_point now);
    // Whether the page ended and has not asked since.
    bool isGone() const;
    // True once after the page ended, for the page loaded again to get its work back.
    bool takeReloaded();

    static constexpr std::chrono::seconds kQuickEnd{10};

  private:
    mutable std::mutex mutex_;
    std::optional<std::string> path_;
    bool ready_ = false;
    bool gone_ = false;
    bool reloaded_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastEnd_;
};

// Registers the four objects in their start-up order. Fails with a programming-error text
// when one of the types is already registered.
Status<std::monostate> registerSharedState(StateRegistry& registry,
                                           std::optional<std::string> pendingPath);

} // namespace veradin
