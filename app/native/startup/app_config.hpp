#pragma once

// The application's fixed configuration: its identity, the main window and the page policy.

#include "shell/shell.hpp"

#include <filesystem>
#include <string_view>

namespace veradin {

inline constexpr std::string_view kApplicationId = "org.veradin.Veradin";
inline constexpr std::string_view kProductName = "Veradin";
#ifdef VERADIN_VERSION
inline constexpr std::string_view kProductVersion = VERADIN_VERSION;
#else
inline constexpr std::string_view kProductVersion = "0.0.0";
#endif

// Pages and everything they load come from the executable itself. The bridge is a script
// message handler, not a network connection, so pages may connect nowhere.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "font-src 'self'; media-src 'self'; connect-src 'none'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'";

// The main window's label: the window the page's document lives in.
inline constexpr std::string_view kMainWindowLabel = "main";

WindowConfig mainWindowConfig();
WindowConfig helpWindowConfig();

// $XDG_DATA_HOME (or ~/.local/share) followed by the application id; empty when neither
// the variable nor a home directory is known.
std::filesystem::path applicationDataDirectory();

} // namespace veradin
