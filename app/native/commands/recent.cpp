#include "commands/recent.hpp"

#include "commands/paths.hpp"
#include "commands/settings_file.hpp"
#include "menu_handles.hpp"
#include "shell/shell.hpp"

#include <algorithm>
#include <map>

namespace veradin {

namespace {

Result<std::vector<std::string>, Failure> storedList(CommandContext& context, std::string& path) {
    auto located = settingsFilePath(context);
    if (!located) {
        return std::move(located).takeError();
    }
    path = std::move(located).value();
    auto settings = readSettings(path);
    if (!settings) {
        return std::move(settings).takeError();
    }
    return readRecentList(settings.value());
}

// Writes the changed list and shows it in Open Recent. A failing rebuild is reported even
// though the file is already written: the page shows it, and the next change retries.
Result<std::vector<std::string>, Failure> store(CommandContext& context, const std::string& path,
                                                std::vector<std::string> list) {
    auto written = writeRecentList(path, list);
    if (!written) {
        return std::move(written).takeError();
    }
    auto rebuilt = rebuildRecentMenu(context, list);
    if (!rebuilt) {
        return std::move(rebuilt).takeError();
    }
    return list;
}

Result<std::vector<std::string>, Failure> changeList(CommandContext& context,
                                                     const std::string& entry, bool toFront) {
    std::string path;
    auto list = storedList(context, path);
    if (!list) {
        return list;
    }
    std::vector<std::string> changed = std::move(list).value();
    std::erase(changed, entry);
    if (toFront) {
        changed.insert(changed.begin(), entry);
        if (changed.size() > kRecentLimit) {
            changed.resize(kRecentLimit);
        }
    }
    return store(context, path, std::move(changed));
}

} // namespace

Result<std::vector<std::string>, Failure> recentFiles(CommandContext& context) {
    std::string path;
    return storedList(context, path);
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
        return Failure{replaced.error()};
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
