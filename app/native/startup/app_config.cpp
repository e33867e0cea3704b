#include "startup/app_config.hpp"

#include <cstdlib>
#include <string>

namespace veradin {

WindowConfig mainWindowConfig() {
    return WindowConfig{.label = std::string(kMainWindowLabel),
                        .page = "index.html",
                        .title = "Veradin",
                        .width = 1360,
                        .height = 880,
                        .minWidth = 720,
                        .minHeight = 480,
                        .isMain = true};
}

WindowConfig helpWindowConfig() {
    return WindowConfig{.label = "help",
                        .page = "help.html",
                        .title = "Veradin Help",
                        .width = 640,
                        .height = 760,
                        .minWidth = 360,
                        .minHeight = 320};
}

std::filesystem::path applicationDataDirectory() {
    std::filesystem::path base;
    // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return {};
    }
    return base / std::string(kApplicationId);
}

} // namespace veradin
