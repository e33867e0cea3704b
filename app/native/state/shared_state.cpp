#include "state/shared_state.hpp"

#include <fmt/format.h>

#include <utility>

namespace veradin {

PendingOpen::Taken PendingOpen::take() {
    std::lock_guard lock(mutex_);
    Taken taken;
    taken.becameReady = !ready_;
    ready_ = true;
    gone_ = false;
    taken.path = std::exchange(path_, std::nullopt);
    return taken;
}

bool PendingOpen::offer(std::string path) {
    std::lock_guard lock(mutex_);
    if (ready_) {
        return false;
    }
    path_ = std::move(path);
    return true;
}

bool PendingOpen::isReady() const {
    std::lock_guard lock(mutex_);
    return ready_;
}

bool PendingOpen::pageEnded(std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(mutex_);
    const bool again = lastEnd_ && now - *lastEnd_ < kQuickEnd;
    lastEnd_ = now;
    ready_ = false;
    gone_ = true;
    reloaded_ = true;
    return again;
}

bool PendingOpen::isGone() const {
    std::lock_guard lock(mutex_);
    return gone_;
}

bool PendingOpen::takeReloaded() {
    std::lock_guard lock(mutex_);
    return std::exchange(reloaded_, false);
}

namespace {

std::optional<Failure> refuseTwice(bool added, const char* name) {
    if (added) {
        return std::nullopt;
    }
    return Failure{fmt::format("the shared state {} is registered twice", name)};
}

} // namespace

Status<std::monostate> registerSharedState(StateRegistry& registry,
                                           std::optional<std::string> pendingPath) {
    // Stops at the first refusal: the later objects stay unregistered.
    if (auto e = refuseTwice(registry.emplace<SettingsStore>(), "SettingsStore")) {
        return *e;
    }
    if (auto e = refuseTwice(registry.emplace<NativeTheme>(), "NativeTheme")) {
        return *e;
    }
    if (auto e = refuseTwice(registry.emplace<Unsaved>(), "Unsaved")) {
        return *e;
    }
    if (auto e =
            refuseTwice(registry.emplace<PendingOpen>(std::move(pendingPath)), "PendingOpen")) {
        return *e;
    }
    return std::monostate{};
}

} // namespace veradin
