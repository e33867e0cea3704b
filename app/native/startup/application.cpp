#include "startup/application.hpp"

#include "commands/open_with.hpp"
#include "commands/recent.hpp"
#include "menu/menu.hpp"
#include "shell/gtk/gtk_quit_guard.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "startup/app_config.hpp"
#include "startup/command_line.hpp"
#include "startup/host.hpp"
#include "startup/process_limits.hpp"
#include "startup/renderer_choice.hpp"

#include <fmt/core.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::filesystem::path cacheDirectory() {
    std::filesystem::path base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
        base = cache;
    } else if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        base = std::filesystem::path(home) / ".cache";
    } else {
        return {};
    }
    return base / std::string(veradin::kApplicationId);
}

} // namespace

namespace veradin {

int runApplication(int argc, char** argv,
                   const std::function<void(CommandTable&)>& adjustCommands) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto line = parseCommandLine(arguments);
    if (!line) {
        fmt::print(stderr, "{}\n{}\n", line.error().text, kTryHelp);
        return 2;
    }
    switch (line.value().action) {
    case CommandLine::Action::Help:
        fmt::print("{}", helpText(kProductVersion));
        return 0;
    case CommandLine::Action::Version:
        fmt::print("{}", versionText(kProductVersion));
        return 0;
    case CommandLine::Action::Run:
        break;
    }
    const bool automation = line.value().automation;

    // A write beyond the file-size limit must fail like any other write, not end the process.
    ignoreFileSizeSignal();
    // GTK and WebKit abort on the first descriptor they cannot open; say so before they start.
    if (auto room = checkDescriptorRoom(); !room) {
        fmt::print(stderr, "ACH: {}\n", room.error().text);
        return 1;
    }

    // 0. How WebKit will paint, decided while this is the only thread and before WebKit
    // starts; said once the window is built, so a launch that only hands over a document
    // stays quiet.
    const RendererChoice renderer = chooseRenderer(readRendererInputs());
    applyRendererChoice(renderer);

    // 1. The document named on the command line waits for the page.
    std::optional<std::string> pending =
        pendingFromArguments(line.value().operands, currentDirectory());

    // 2. The shell.
    GtkShell shell(GtkShell::Options{
        .applicationId = std::string(kApplicationId),
        .productName = std::string(kProductName),
        .productVersion = std::string(kProductVersion),
        .contentSecurityPolicy = std::string(kContentSecurityPolicy),
        .dataDirectory = applicationDataDirectory(),
        .cacheDirectory = cacheDirectory(),
        .automation = automation,
    });

    // 3-4. Shared state, the command handler and the window and run-event handlers.
    auto host = Host::create(shell, pending, adjustCommands);
    if (!host) {
        shell.diagnostic(host.error().text);
        return 1;
    }

    // 5-7. Build the application (the menu bar, the main window on the page, Open Recent
    // from the settings file), install the system quit guard and run the loop. A second
    // launch hands its document to the first instance and ends here.
    int status = 0;
    {
        CommandContext& context = host.value()->context();
        GtkQuitGuard quitGuard(shell);
        status =
            shell.run(argc > 0 ? argv[0] : "veradin", pending, [&]() -> Status<std::monostate> {
                shell.diagnostic(renderer.describe());
                if (auto menu = buildMenu(context); !menu) {
                    return menu;
                }
                auto window = shell.createWindow(mainWindowConfig());
                if (!window) {
                    return window;
                }
                refreshRecentMenu(context);
                quitGuard.install();
                return window;
            });
    }                     // the guard's hooks go before the host that answers them
    host.value().reset(); // releases and joins the workers before the shell goes
    return status;
}

} // namespace veradin
