#include "commands/recent.hpp"

#include "files/paths.hpp"
#include "files/settings_file.hpp"
#include "menu/menu_handles.hpp"
#include "shell/shell.hpp"
#include "state/shared_state.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace veradin {

namespace {

// The path travels with the list so that changeList writes to the same file it has read.
struct StoredList {
    std::string path; // the settings file
    std::vector<std::string> list;
};

Result<StoredList, Failure> readStoredList(CommandContext& context) {
    auto path = settingsFilePath(context);
    if (!path) {
        return std::move(path).takeError();
    }
    auto settings = readSettings(path.value());
    if (!settings) {
        return std::move(settings).takeError();
    }
    return StoredList{std::move(path).value(), readRecentList(settings.value())};
}

// Writes the changed list and shows it in Open Recent. Runs on a worker: the file is read
// and written there, holding the store's lock, and only the rebuild of the menu runs on the
// main thread. A failing rebuild is reported even though the file is already written: the page
// shows it, and the next change retries.
Result<std::vector<std::string>, Failure> changeList(CommandContext& context,
                                                     const std::string& entry, bool toFront) {
    const std::shared_ptr<SettingsStore> store = context.state.find<SettingsStore>();
    std::vector<std::string> list;
    std::uint64_t change = 0;
    {
        std::unique_lock<std::mutex> lock;
        if (store != nullptr) {
            lock = std::unique_lock(store->changeLock);
        }
        auto stored = readStoredList(context);
        if (!stored) {
            return std::move(stored).takeError();
        }
        list = std::move(stored.value().list);
        std::erase(list, entry);
        if (toFront) {
            list.insert(list.begin(), entry);
            if (list.size() > kRecentLimit) {
                list.resize(kRecentLimit);
            }
        }
        auto written = writeRecentList(stored.value().path, list);
        if (!written) {
            return std::move(written).takeError();
        }
        if (store != nullptr) {
            change = ++store->changes;
        }
    }
    using Rebuilt = Result<std::monostate, Failure>;
    auto rebuilt = context.shell.callOnMain<Rebuilt>([&](std::function<void(Rebuilt)> answer) {
        if (store != nullptr) {
            if (store->shown.load() > change) {
                // A later change is on show already.
                answer(std::monostate{});
                return;
            }
            store->shown.store(change);
        }
        answer(rebuildRecentMenu(context, list));
    });
    // No answer: the shell is stopping, and there is no menu left to show the list in.
    if (rebuilt && !*rebuilt) {
        return std::move(*rebuilt).takeError();
    }
    return list;
}

} // namespace

Result<std::vector<std::string>, Failure> recentFiles(CommandContext& context) {
    auto stored = readStoredList(context);
    if (!stored) {
        return std::move(stored).takeError();
    }
    return std::move(stored.value().list);
}

Result<std::vector<std::string>, Failure> rememberRecent(CommandContext& context,
                                                         const std::string& path) {
    return changeList(context, path, true);
}

Result<std::vector<std::string>, Failure> forgetRecent(CommandContext& context,
                                                       const std::string& path) {
    return changeList(context, path, false);
}

std::vector<std::string> recentMenuLabels(const std::vector<std::string>& list) {
    std::vector<std::string> labels;
    std::map<std::string, int> uses;
    for (const auto& entry : list) {
        // The first pass only counts, since a label can be judged only once all names are known.
        // For /a/x.ach, /b/x.ach and /c/y.ach the counts are 2 for x.ach and 1 for y.ach, so the
        // first two get their whole paths.
        auto parts = splitFileName(entry);
        labels.push_back(parts ? parts->fileName : entry);
        ++uses[labels.back()];
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // The counts stay those of the first pass and each label is looked up before it is
        // replaced, so every entry sharing a name is changed, not just the first.
        if (uses[labels[i]] > 1) {
            labels[i] = list[i];
        }
    }
    return labels;
}

Result<std::monostate, Failure> rebuildRecentMenu(CommandContext& context,
                                                  const std::vector<std::string>& list) {
    // This counts as success, so remembering and forgetting files also work without a menu.
    if (!context.state.find<MenuHandles>()) {
        return std::monostate{};
    }
    std::vector<MenuEntry> entries;
    if (list.empty()) {
        entries.push_back(
            MenuEntry{.label = "No recent files", .id = "no-recent", .enabled = false});
    }
    const auto labels = recentMenuLabels(list);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The id holds the whole path even where the label is only a file name, so the choice
        // stays unambiguous. The labels match the list by index, because recentMenuLabels keeps
        // its length and order.
        entries.push_back(MenuEntry{.label = labels[i], .id = "open-recent:" + list[i]});
    }
    auto replaced = context.shell.replaceRecentMenu(entries);
    if (!replaced) {
        return replaced.error();
    }
    return std::monostate{};
}

void refreshRecentMenu(CommandContext& context) {
    // The rebuild's own failure is dropped as well, so start-up goes on whatever happens here.
    auto list = recentFiles(context);
    (void)rebuildRecentMenu(context, list ? list.value() : std::vector<std::string>{});
}

void addRecentCommands(CommandTable& table) {
    // The settings file may sit on a slow or stalled disk (a network home): on a worker, the
    // window keeps painting and answering while it is read and written.
    table.add(defineCommand("recent_files", CommandThread::worker, args(), recentFiles));
    table.add(defineCommand("remember_recent", CommandThread::worker,
                            args(arg<std::string>("path")), rememberRecent));
    table.add(defineCommand("forget_recent", CommandThread::worker, args(arg<std::string>("path")),
                            forgetRecent));
}

} // namespace veradin
