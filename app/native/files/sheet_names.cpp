#include "files/sheet_names.hpp"

#include "document/text_codec.hpp"

#include <fmt/format.h>
#include <unicode/unistr.h>

#include <set>
#include <string_view>

namespace veradin {

namespace {

constexpr std::string_view kForbidden = "[]:*?/\\";

// Each character of `name` as its own piece of UTF-8, the forbidden ones replaced.
std::vector<std::string> allowedCharacters(const std::string& name) {
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = utf8SequenceLength(std::string_view(name).substr(i));
        if (length == 0) {
            characters.emplace_back("_"); // not text: nothing a reader could show
            ++i;
            continue;
        }
        const std::string character = name.substr(i, length);
        const unsigned char first = static_cast<unsigned char>(character[0]);
        const bool forbidden = length == 1 && (first < 0x20 || first == 0x7F ||
                                               kForbidden.find(character[0]) != kForbidden.npos);
        characters.push_back(forbidden ? "_" : character);
        i += length;
    }
    // Excel refuses a name that begins or ends with an apostrophe.
    if (!characters.empty() && characters.front() == "'") {
        characters.front() = "_";
    }
    if (!characters.empty() && characters.back() == "'") {
        characters.back() = "_";
    }
    return characters;
}

// The characters from the start that fit in `limit` UTF-16 code units, never ending in an
// apostrophe.
std::string fitted(const std::vector<std::string>& characters, std::size_t limit) {
    std::string out;
    std::size_t units = 0;
    for (const std::string& character : characters) {
        const std::size_t width = character.size() == 4 ? 2 : 1; // beyond U+FFFF: a pair
        if (units + width > limit) {
            break;
        }
        units += width;
        out += character;
    }
    // A cut can leave an apostrophe at the end.
    if (!out.empty() && out.back() == '\'') {
        out.back() = '_';
    }
    return out;
}

std::size_t utf16Length(const std::string& text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(std::string_view(text).substr(i));
        units += length == 4 ? 2 : 1;
        i += length == 0 ? 1 : length;
    }
    return units;
}

// Sheet names are unique without regard to case, in every script.
std::string folded(const std::string& name) {
    std::string out;
    icu::UnicodeString::fromUTF8(name).foldCase().toUTF8String(out);
    return out;
}

} // namespace

std::vector<std::string> sheetNames(const std::vector<std::string>& matrixNames) {
    std::set<std::string> taken{folded("History")};
    std::vector<std::string> names;
    names.reserve(matrixNames.size());
    for (std::size_t i = 0; i < matrixNames.size(); ++i) {
        auto characters = allowedCharacters(matrixNames[i]);
        std::string name = fitted(characters, kSheetNameLimit);
        if (name.empty()) {
            name = fmt::format("Matrix {}", i + 1);
            characters = allowedCharacters(name);
        }
        for (int copy = 2; taken.contains(folded(name)); ++copy) {
            const std::string suffix = fmt::format(" ({})", copy);
            name = fitted(characters, kSheetNameLimit - utf16Length(suffix)) + suffix;
        }
        taken.insert(folded(name));
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace veradin
