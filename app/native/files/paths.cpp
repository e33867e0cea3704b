/*
 * Takes paths apart as text, without asking the file system. splitFileName does the real work;
 * extensionOf builds on it, and the two extension checks build on extensionOf, so all four agree
 * on what the file name is.
 */
#include "files/paths.hpp"

#include "document/ascii.hpp"

namespace veradin {

std::optional<PathParts> splitFileName(std::string_view path) {
    std::size_t end = path.size();
    for (;;) {
        while (end > 0 && path[end - 1] == '/') {
            --end;
        }
        // Removes a final "/." and looks again, since more slashes may stand before it: "/a/b/./"
        // shrinks to "/a/b/." and then to "/a/b".
        if (end >= 2 && path[end - 1] == '.' && path[end - 2] == '/') {
            end -= 2;
            continue;
        }
        break;
    }
    if (end == 0) {
        return std::nullopt;
    }
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view name = path.substr(start, end - start);
    if (name == "." || name == "..") {
        return std::nullopt;
    }
    // Drops the whole run of slashes before the name, so "a//b" has the directory "a". For "/b"
    // nothing remains, and `start` tells the root from a bare name.
    std::size_t parentEnd = start;
    while (parentEnd > 0 && path[parentEnd - 1] == '/') {
        --parentEnd;
    }
    // The root or the current directory when nothing stands before the name.
    std::string directory = parentEnd > 0 ? std::string(path.substr(0, parentEnd))
                                          : std::string(1, start > 0 ? '/' : '.');
    return PathParts{std::move(directory), std::string(name)};
}

std::optional<std::string> extensionOf(std::string_view path) {
    const auto parts = splitFileName(path);
    if (!parts) {
        return std::nullopt;
    }
    const std::size_t dot = parts->fileName.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return std::nullopt;
    }
    // A name that ends in a dot, such as "notes.", has an empty extension, which is not the same
    // as having none.
    return parts->fileName.substr(dot + 1);
}

bool hasExtension(std::string_view path, std::string_view lowerCase) {
    const auto extension = extensionOf(path);
    return extension && equalsIgnoringAsciiCase(*extension, lowerCase);
}

std::string ensureExtension(std::string_view path, std::string_view ext) {
    const auto extension = extensionOf(path);
    if (extension && equalsIgnoringAsciiCase(*extension, ext)) {
        return std::string(path);
    }
    std::string completed(path);
    completed += '.';
    completed += ext;
    return completed;
}

} // namespace veradin
