#include "commands/recent.hpp"

#include "files/paths.hpp"
#include "files/settings_file.hpp"
#include "menu/menu_handles.hpp"
#include "shell/shell.hpp"

#include <algorithm>
#include <map>

namespace veradin {

namespace {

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

// Writes the changed list and shows it in Open Recent. A failing rebuild is reported even
// though the file is already written: the page shows it, and the next change retries.
Result<std::vector<std::string>, Failure> changeList(CommandContext& context,
                                                     const std::string& entry, bool toFront) {
    auto stored = readStoredList(context);
    if (!stored) {
        return std::move(stored).takeError();
    }
    std::vector<std::string> list = std::move(stored.value().list);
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
    auto rebuilt = rebuildRecentMenu(context, list);
    if (!rebuilt) {
        return std::move(rebuilt).takeError();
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
        auto parts = splitFileName(entry);
        labels.push_back(parts ? parts->fileName : entry);
        ++uses[labels.back()];
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (uses[labels[i]] > 1) {
            labels[i] = list[i];
        }
    }
    return labels;
}

Result<std::monostate, Failure> rebuildRecentMenu(CommandContext& context,
                                                  const std::vector<std::string>& list) {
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
        entries.push_back(MenuEntry{.label = labels[i], .id = "open-recent:" + list[i]});
    }
    auto replaced = context.shell.replaceRecentMenu(entries);
    if (!replaced) {
        return replaced.error();
    }
    return std::monostate{};
}

void refreshRecentMenu(CommandContext& context) {
    auto list = recentFiles(context);
    (void)rebuildRecentMenu(context, list ? list.value() : std::vector<std::string>{});
}

void addRecentCommands(CommandTable& table) {
    table.add(defineCommand("recent_files", CommandThread::main, args(), recentFiles));
    table.add(defineCommand("remember_recent", CommandThread::main, args(arg<std::string>("path")),
                            rememberRecent));
    table.add(defineCommand("forget_recent", CommandThread::main, args(arg<std::string>("path")),
                            forgetRecent));
}

} // namespace veradin
