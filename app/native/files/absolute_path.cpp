/*
 * Builds the result component by component from a root prefix or `cwd`, working on the text alone.
 * With cwd "/home/a", the path "./b//c/" becomes "/home/a/b/c/".
 */
#include "files/absolute_path.hpp"

namespace veradin {

std::string absoluteLexically(std::string_view path, std::string_view cwd) {
    std::string result;
    if (path.starts_with('/')) {
        result = path.starts_with("//") && !path.starts_with("///") ? "//" : "/";
    } else {
        result = cwd;
    }
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (result.empty() || result.back() != '/') {
                result += '/';
            }
            result += part;
        }
        start = end + 1;
    }
    // The loop skips the empty part after a last slash, so the slash is put back here, unless the
    // result already ends with one, as for "/".
    if (path.ends_with('/') && (result.empty() || result.back() != '/')) {
        result += '/';
    }
    return result;
}

} // namespace veradin
