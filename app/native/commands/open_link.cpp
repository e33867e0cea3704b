/*
 * Decides whether a link may go to the desktop and hands over those that may. openLink first asks
 * isOpenableLink, which splits the text at its first colon, checks the characters on both sides
 * and then applies the rule of the scheme. The shell gets the text unchanged, since the lowercase
 * copy serves only the comparison.
 */
#include "commands/open_link.hpp"

#include "shell/shell.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace veradin {

namespace {

// Plain ASCII ranges, so neither the locale nor a negative char changes the answer.
bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Unreserved and reserved characters of a URI; "%" is checked with its two digits.
bool isUriCharacter(char c) {
    constexpr std::string_view kOthers = "-._~:/?#[]@!$&'()*+,;=";
    return isAlpha(c) || isDigit(c) || kOthers.find(c) != std::string_view::npos;
}

bool holdsOnlyUriCharacters(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // Both digits must lie inside the text: in "a%2" the "%" is at 1, and 1 + 2 equals the
            // size 3, so it is refused before either is read.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) {
                return false;
            }
            i += 2;
        } else if (!isUriCharacter(text[i])) {
            return false;
        }
    }
    return true;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values, hence the unsigned char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

bool isOpenableLink(std::string_view link) {
    const std::size_t colon = link.find(':');
    // Once a colon is known to stand past position 0, link[0] exists, so an empty link never
    // reaches that read.
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(link[0])) {
        return false;
    }
    const std::string_view scheme = link.substr(0, colon);
    const bool schemeChars = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
    });
    const std::string_view rest = link.substr(colon + 1);
    if (!schemeChars || !holdsOnlyUriCharacters(rest)) {
        return false;
    }
    const std::string name = lowered(scheme);
    // A rest of "//a/b" passes because rest[2] is "a", while "//?q" fails on the "?". The size
    // test must come before rest[2] is read.
    if (name == "http" || name == "https") {
        // "//" and a host: "https:" or "https:///x" names no site.
        return rest.starts_with("//") && rest.size() > 2 &&
               std::string_view("/?#").find(rest[2]) == std::string_view::npos;
    }
    if (name == "file") {
        return rest.starts_with("/");
    }
    return false;
}

Result<JsonNull, Failure> openLink(CommandContext& context, const std::string& link) {
    if (!isOpenableLink(link)) {
        return Failure{fmt::format("{}: only web and file links can be opened", link)};
    }
    auto opened = context.shell.openLink(link);
    if (!opened) {
        return Failure{opened.error()};
    }
    return JsonNull{};
}

void addOpenLinkCommand(CommandTable& table) {
    table.add(
        defineCommand("open_link", CommandThread::main, args(arg<std::string>("link")), openLink));
}

} // namespace veradin
