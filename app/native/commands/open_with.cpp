#include "commands/open_with.hpp"

#include "commands/absolute_path.hpp"
#include "commands/paths.hpp"
#include "document/ascii.hpp"
#include "events.hpp"
#include "shared_state.hpp"
#include "shell/shell.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

namespace veradin {

namespace {

bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        }
        if ((byte & 0xE0) == 0xC0) {
            extra = 1;
            code = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            extra = 2;
            code = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            extra = 3;
            code = byte & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "%2F" sequences become their byte; a "%" without two hex digits stays as it is.
std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

std::optional<std::string> pendingFromArguments(std::span<const std::string> args,
                                                std::optional<std::string> cwd) {
    const std::string* chosen = nullptr;
    for (const auto& argument : args) {
        if (!isUtf8(argument)) {
            continue;
        }
        if (hasExtension(argument, "ach") || hasExtension(argument, "achz")) {
            chosen = &argument;
        }
    }
    if (chosen == nullptr) {
        return std::nullopt;
    }
    if (!cwd) {
        return *chosen;
    }
    return absoluteLexically(*chosen, *cwd);
}

std::optional<std::string> currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            std::string path(buffer.data());
            if (!isUtf8(path)) {
                return std::nullopt;
            }
            return path;
        }
        if (errno != ERANGE || buffer.size() > (1U << 20)) {
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::string> localPathFromUrl(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || !equalsIgnoringAsciiCase(url.substr(0, colon), "file")) {
        return std::nullopt;
    }
    std::string_view rest = url.substr(colon + 1);
    // The query and fragment are not part of the path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        std::size_t slash = rest.find('/');
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !equalsIgnoringAsciiCase(host, "localhost")) {
            return std::nullopt; // another machine, an address, a port or a user name
        }
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    if (!rest.starts_with('/')) {
        return std::nullopt;
    }
    std::string path = percentDecode(rest);
    if (path.find('\0') != std::string::npos || !isUtf8(path)) {
        return std::nullopt;
    }
    return path;
}

void handleOpenedFiles(CommandContext& context, std::span<const std::string> urls) {
    std::optional<std::string> path;
    for (auto it = urls.rbegin(); it != urls.rend() && !path; ++it) {
        path = localPathFromUrl(*it);
    }
    if (!path) {
        return;
    }
    auto pending = context.state.find<PendingOpen>();
    // The lock inside `offer` is released before the event goes out.
    if (pending && pending->offer(*path)) {
        return;
    }
    emitMenuEvent(context.shell, "open-path:" + *path);
}

std::optional<std::string> takePendingOpen(CommandContext& context) {
    auto pending = context.state.find<PendingOpen>();
    if (!pending) {
        return std::nullopt;
    }
    PendingOpen::Taken taken = pending->take();
    if (taken.becameReady) {
        context.shell.diagnostic("frontend ready");
    }
    return std::move(taken.path);
}

void addOpenWithCommands(CommandTable& table) {
    table.add(defineCommand("take_pending_open", CommandThread::main, args(), takePendingOpen));
}

} // namespace veradin
