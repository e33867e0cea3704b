#include "commands/open_with.hpp"

#include "document/ascii.hpp"
#include "document/text_codec.hpp"
#include "files/absolute_path.hpp"
#include "files/paths.hpp"
#include "menu/menu_event.hpp"
#include "shell/shell.hpp"
#include "state/shared_state.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace veradin {

namespace {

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
                // Steps over the two digits, so decoded output is not decoded again: "%2541" gives
                // "%41", not "A".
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
        if (!isValidUtf8(argument)) {
            continue;
        }
        if (hasExtension(argument, "ach") || hasExtension(argument, "achz")) {
            // There is no break, so a later match replaces an earlier one. The pointer refers into
            // args and is copied from only before returning.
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
            if (!isValidUtf8(path)) {
                return std::nullopt;
            }
            return path;
        }
        // ERANGE means the buffer was too small, so it doubles and tries again. Another error, or
        // a buffer already above 1048576 bytes, ends the search without a path.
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
        // For "//localhost/a" the slash is at 9, the host is "localhost" and the rest becomes
        // "/a". For "///a" the slash is at 0 and the host is empty. With no slash the rest becomes
        // empty and fails the next test.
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
    // Decoding waits until the query, fragment and host are split off, so a "%3F" in a file name
    // becomes a "?" in the path and does not cut it short.
    std::string path = percentDecode(rest);
    // This has to follow the decoding, because "%00" becomes a NUL only there, and C file calls
    // would end the path at it.
    if (path.find('\0') != std::string::npos || !isValidUtf8(path)) {
        return std::nullopt;
    }
    return path;
}

void handleOpenedFiles(CommandContext& context, std::span<const std::string> urls) {
    std::optional<std::string> path;
    // Walks from the end and stops at the first URL that converts, so web links after the last
    // local file are passed over.
    for (auto it = urls.rbegin(); it != urls.rend() && !path; ++it) {
        path = localPathFromUrl(*it);
    }
    if (!path) {
        return;
    }
    // When offer returns true the path is held for takePendingOpen. Without a PendingOpen, or when
    // offer declines, the path goes out as an event instead.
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
    // Tested apart from the path, so the line is written even when no document was waiting.
    if (taken.becameReady) {
        context.shell.diagnostic("frontend ready");
    }
    return std::move(taken.path);
}

void addOpenWithCommands(CommandTable& table) {
    table.add(defineCommand("take_pending_open", CommandThread::main, args(), takePendingOpen));
}

} // namespace veradin
