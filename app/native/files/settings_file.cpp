#include "files/settings_file.hpp"

#include "document/json_writer.hpp"
#include "document/system_error_text.hpp"
#include "document/text_codec.hpp"
#include "files/atomic_write.hpp"
#include "files/read_file.hpp"
#include "shell/shell.hpp"
#include "state/shared_state.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

namespace veradin {

namespace {

Failure fileFailure(const std::string& path, std::string_view description) {
    return Failure{fmt::format("{}: {}", path, description)};
}

// The file's bytes, nothing when it does not exist. The shared bounded reader never blocks on
// a FIFO or device put in its place and never holds more than the cap in memory.
Status<std::optional<std::string>> readSettingsBytes(const std::string& path) {
    auto bytes = readRegularFileIfPresent(path, kSettingsSizeLimit);
    if (!bytes) {
        return std::move(bytes).takeError();
    }
    // Two layers: the Status tells whether reading worked, the optional inside it whether the file
    // exists.
    if (!bytes.value()) {
        return std::optional<std::string>{};
    }
    const auto& read = *bytes.value();
    return std::optional<std::string>{std::string(read.begin(), read.end())};
}

void indent(std::string& out, int depth) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void appendString(std::string& out, std::string_view text) {
    // A JsonWriter made for this one string does the quoting and escaping, for keys and values
    // alike.
    JsonWriter writer;
    writer.string(text);
    out += writer.text();
}

// Declared ahead because objects and arrays call it for their members, and it calls them for
// nested values.
void appendPretty(std::string& out, const JsonValue& value, int depth);

void appendObject(std::string& out, const JsonObject& object, int depth) {
    // Byte order of the keys; a repeated key keeps its last value, as JSON readers do.
    std::map<std::string_view, const JsonValue*> members;
    for (const auto& [key, member] : object) {
        // Assigning replaces an earlier pointer: members b:1, a:2, b:3 come out as a:2, b:3. The
        // map holds views and pointers into `object`, which must stay unchanged while it is in
        // use.
        members[key] = &member;
    }
    if (members.empty()) {
        out += "{}";
        return;
    }
    out += "{\n";
    bool first = true;
    for (const auto& [key, member] : members) {
        // The comma goes before each member but the first, so none is left after the last one,
        // where JSON does not allow it.
        if (!first) {
            out += ",\n";
        }
        first = false;
        indent(out, depth + 1);
        appendString(out, key);
        out += ": ";
        appendPretty(out, *member, depth + 1);
    }
    out += '\n';
    indent(out, depth);
    out += '}';
}

void appendArray(std::string& out, const JsonArray& array, int depth) {
    if (array.empty()) {
        out += "[]";
        return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (i > 0) {
            out += ",\n";
        }
        indent(out, depth + 1);
        appendPretty(out, array[i], depth + 1);
    }
    out += '\n';
    indent(out, depth);
    out += ']';
}

void appendPretty(std::string& out, const JsonValue& value, int depth) {
    // Has an overload for each kind of value. Signed and unsigned integers are printed apart from
    // doubles, so large 64-bit numbers keep all their digits.
    struct Visitor {
        std::string& out;
        int depth;
        void operator()(std::nullptr_t) const { out += "null"; }
        void operator()(bool b) const { out += b ? "true" : "false"; }
        void operator()(std::int64_t i) const { out += std::to_string(i); }
        void operator()(std::uint64_t u) const { out += std::to_string(u); }
        void operator()(double d) const { out += formatJsonDouble(d); }
        void operator()(const std::string& s) const { appendString(out, s); }
        void operator()(const JsonArray& a) const { appendArray(out, a, depth); }
        void operator()(const JsonObject& o) const { appendObject(out, o, depth); }
    };
    std::visit(Visitor{out, depth}, value.storage());
}

} // namespace

Result<std::string, Failure> settingsFilePath(CommandContext& context) {
    // An override path wins over the data directory, which is then not asked for, so the command
    // works even where no such directory can be named.
    if (auto store = context.state.find<SettingsStore>(); store && store->overridePath) {
        return store->overridePath->string();
    }
    const std::filesystem::path directory = context.shell.dataDirectory();
    if (directory.empty()) {
        return Failure{"cannot name the application data directory: HOME is not set and "
                       "XDG_DATA_HOME is not an absolute path"};
    }
    return (directory / "settings.json").string();
}

Result<JsonObject, Failure> readSettings(const std::string& path) {
    auto bytes = readSettingsBytes(path);
    if (!bytes) {
        return std::move(bytes).takeError();
    }
    // Just a missing file counts as empty settings. One that exists with no bytes goes on to the
    // parser.
    if (!bytes.value()) {
        return JsonObject{}; // a first start
    }
    const std::string& text = *bytes.value();
    // Checked before parsing, so that wrong encoding gets its own message instead of a JSON error.
    if (utf8Error(text)) {
        return fileFailure(path, "stream did not contain valid UTF-8");
    }
    auto parsed = parseJson(text);
    if (!parsed) {
        return fileFailure(path, fmt::format("not valid JSON: {}", parsed.error()));
    }
    if (!parsed.value().isObject()) {
        return fileFailure(path, "the settings file must be a JSON object");
    }
    return parsed.value().asObject();
}

std::vector<std::string> readRecentList(const JsonObject& settings) {
    // The last "recent" counts, as it does when the file is written back.
    const JsonValue* recent = nullptr;
    for (const auto& [key, value] : settings) {
        if (key == "recent") {
            recent = &value;
        }
    }
    std::vector<std::string> list;
    if (recent == nullptr || !recent->isArray()) {
        return list;
    }
    for (const auto& element : recent->asArray()) {
        // Counts the strings taken so far, not the elements seen: entries of other types are
        // skipped and use up none of the limit.
        if (list.size() == kRecentLimit) {
            break;
        }
        if (element.isString()) {
            list.push_back(element.asString());
        }
    }
    return list;
}

Result<std::monostate, Failure> writeRecentList(const std::string& path,
                                                const std::vector<std::string>& list) {
    // The current file is read again for each write, so that the other settings in it are kept.
    auto settings = readSettings(path);
    if (!settings) {
        return std::move(settings).takeError(); // a damaged file stays as the user left it
    }
    JsonObject updated;
    for (auto& member : settings.value()) {
        // Drops each "recent" member, also repeated ones, so the single new one added below is the
        // one written.
        if (member.first != "recent") {
            updated.push_back(std::move(member));
        }
    }
    JsonArray recent;
    // The list is written at its full length; kRecentLimit is applied by readRecentList.
    for (const auto& entry : list) {
        recent.emplace_back(JsonValue::Storage(entry));
    }
    updated.emplace_back("recent", JsonValue(JsonValue::Storage(std::move(recent))));

    // The folder may not exist on a first start, and the temporary file is created inside it. A
    // bare file name has an empty parent and needs no folder made.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code error;
        // A folder that already exists is not an error here.
        std::filesystem::create_directories(parent, error);
        if (error) {
            return fileFailure(parent.string(), systemErrorText(error.value()));
        }
    }
    return writeFileAtomically(path, formatSettings(updated));
}

// Starts at depth 0, so the outer braces stand at the margin; no line break follows the closing
// one.
std::string formatSettings(const JsonObject& settings) {
    std::string out;
    appendObject(out, settings, 0);
    return out;
}

} // namespace veradin
