#include "drafts/draft_store.hpp"

#include "document/system_error_text.hpp"
#include "files/atomic_write.hpp"
#include "files/read_file.hpp"

#include "document/json_form.hpp"
#include "document/json_value.hpp"
#include "document/json_writer.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <system_error>
#include <utility>

namespace veradin {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFormatKey = "veradinDraft";
constexpr std::int64_t kFormatVersion = 1;
constexpr std::string_view kLockName = "owner.lock";
constexpr std::string_view kPrefix = "draft-";
constexpr std::string_view kSuffix = ".json";
constexpr std::string_view kDamaged = ".damaged";

std::int64_t nanosOf(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// `nanos` since 1970 as "2026-12-15T22:40:05.123Z".
std::string utcOf(std::int64_t nanos) {
    const std::int64_t millis = nanos / 1'000'000;
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", parts.tm_year + 1900,
                       parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                       millis % 1000);
}

std::string utcNow() {
    return utcOf(std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count());
}

// Unique among the processes that may share the folder: the start time and the process id.
std::string newOwnName() {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return fmt::format("{}{}-{}{}", kPrefix, micros, getpid(), kSuffix);
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A name the owner wrote as a draft: "draft-….json", a plain file name.
bool isDraftName(std::string_view name) {
    return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) &&
           endsWith(name, kSuffix) && name.find('/') == std::string_view::npos;
}

// What an interrupted atomic write of a draft leaves: "draft-….json.tmp-…".
bool isStaleTemporary(std::string_view name) {
    const std::size_t at = name.find(".json.tmp-");
    return name.starts_with(kPrefix) && at != std::string_view::npos;
}

const JsonValue* member(const JsonObject& object, std::string_view key) {
    for (const auto& [name, value] : object) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

std::optional<std::int64_t> integerOf(const JsonValue* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value->storage())) {
        return *i;
    }
    if (const auto* u = std::get_if<std::uint64_t>(&value->storage());
        u && *u <= static_cast<std::uint64_t>(INT64_MAX)) {
        return static_cast<std::int64_t>(*u);
    }
    return std::nullopt;
}

// The free name for setting `file` aside: "x.json.damaged", then "x.json.damaged-2", ...
std::string damagedName(const fs::path& file) {
    std::string name = file.string() + std::string(kDamaged);
    for (int n = 2; ::access(name.c_str(), F_OK) == 0; ++n) {
        name = fmt::format("{}{}-{}", file.string(), kDamaged, n);
    }
    return name;
}

// The project of a draft whose other members do not read, if it has one that does.
std::optional<Project> salvageProject(std::string_view text) {
    auto parsed = parseJson(text);
    if (!parsed || !parsed.value().isObject()) {
        return std::nullopt;
    }
    const JsonValue* project = member(parsed.value().asObject(), "project");
    if (project == nullptr) {
        return std::nullopt;
    }
    auto decoded = projectFromJson(*project);
    if (!decoded) {
        return std::nullopt;
    }
    return std::move(decoded).value();
}

Result<std::optional<LeftoverDraft>, Failure> setAside(const fs::path& file,
                                                       std::string_view reason) {
    const std::string aside = damagedName(file);
    if (::rename(file.c_str(), aside.c_str()) != 0) {
        return Failure{fmt::format("The draft of unsaved changes {} could not be read ({}) "
                                   "nor set aside: {}",
                                   file.string(), reason, systemErrorText(errno))};
    }
    (void)syncFolder(file.parent_path().string());
    LeftoverDraft leftover;
    leftover.damaged = DamagedDraft{
        aside, fmt::format("The draft of unsaved changes could not be read ({}); it was set "
                           "aside as {}",
                           reason, aside)};
    return std::optional<LeftoverDraft>{std::move(leftover)};
}

} // namespace

std::optional<FileStamp> stampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileStamp{static_cast<std::int64_t>(info.st_size), nanosOf(info.st_mtim)};
}

void writeDraftMembers(JsonWriter& out, const Draft& draft) {
    out.key("savedAt");
    out.string(draft.savedAt);
    out.key("path");
    if (draft.path) {
        out.string(*draft.path);
    } else {
        out.null();
    }
    out.key("matrix");
    out.integer(draft.matrix);
    out.key("project");
    writeJson(out, draft.project);
}

std::string formatDraft(const Draft& draft) {
    JsonWriter out;
    out.beginObject();
    out.key(kFormatKey);
    out.integer(kFormatVersion);
    out.key("document");
    if (draft.document) {
        out.beginObject();
        out.key("size");
        out.integer(draft.document->size);
        out.key("modifiedNs");
        out.integer(draft.document->modifiedNs);
        out.endObject();
    } else {
        out.null();
    }
    writeDraftMembers(out, draft);
    out.endObject();
    return out.take();
}

Result<Draft, std::string> parseDraft(std::string_view text) {
    auto parsed = parseJson(text);
    if (!parsed) {
        return fmt::format("not valid JSON: {}", parsed.error());
    }
    if (!parsed.value().isObject()) {
        return std::string("not a draft");
    }
    const JsonObject& object = parsed.value().asObject();
    if (integerOf(member(object, kFormatKey)) != kFormatVersion) {
        return std::string("not a draft of this version");
    }
    Draft draft;
    const JsonValue* savedAt = member(object, "savedAt");
    const JsonValue* path = member(object, "path");
    const auto matrix = integerOf(member(object, "matrix"));
    const JsonValue* document = member(object, "document");
    const JsonValue* project = member(object, "project");
    if (savedAt == nullptr || !savedAt->isString() || path == nullptr ||
        !(path->isNull() || path->isString()) || !matrix || *matrix < 0 || document == nullptr ||
        !(document->isNull() || document->isObject()) || project == nullptr) {
        return std::string("a field is missing or of the wrong type");
    }
    draft.savedAt = savedAt->asString();
    if (path->isString()) {
        draft.path = path->asString();
    }
    draft.matrix = *matrix;
    if (document->isObject()) {
        const auto size = integerOf(member(document->asObject(), "size"));
        const auto modified = integerOf(member(document->asObject(), "modifiedNs"));
        if (!size || !modified) {
            return std::string("the document's size or time is missing");
        }
        draft.document = FileStamp{*size, *modified};
    }
    auto decoded = projectFromJson(*project);
    if (!decoded) {
        return fmt::format("project: {}", decoded.error());
    }
    draft.project = std::move(decoded).value();
    return draft;
}

DraftStore::DraftStore(fs::path directory)
    : directory_(std::move(directory)), ownName_(newOwnName()) {}

DraftStore::~DraftStore() {
    if (lockFd_ >= 0) {
        ::close(lockFd_);
    }
}

std::optional<Failure> DraftStore::takeOwnership() {
    if (lockFd_ >= 0) {
        return std::nullopt;
    }
    if (directory_.empty()) {
        return Failure{"cannot name the application data directory: HOME is not set and "
                       "XDG_DATA_HOME is not an absolute path"};
    }
    std::error_code error;
    fs::create_directories(directory_, error);
    if (error) {
        return Failure{fmt::format("{}: {}", directory_.string(), systemErrorText(error.value()))};
    }
    const fs::path lockPath = directory_ / kLockName;
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC); // a lock needs no write access
    }
    if (fd < 0) {
        return Failure{fmt::format("{}: {}", lockPath.string(), systemErrorText(errno))};
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int flockError = errno;
        if (flockError == EINTR) {
            continue;
        }
        ::close(fd);
        if (flockError == EWOULDBLOCK) {
            // Asked again at the next draft: the other window may have ended by then.
            return Failure{fmt::format("{}: another Veradin is running and keeps its drafts here",
                                       directory_.string())};
        }
        return Failure{fmt::format("{}: {}", lockPath.string(), systemErrorText(flockError))};
    }
    lockFd_ = fd;
    return std::nullopt;
}

Result<JsonNull, Failure> DraftStore::save(const std::optional<std::string>& path,
                                           std::int64_t matrix, const Project& project) {
    std::lock_guard lock(mutex_);
    return saveLocked(path, matrix, project);
}

Result<JsonNull, Failure> DraftStore::stage(std::string_view text, bool first) {
    std::lock_guard lock(mutex_);
    if (first) {
        staged_.clear();
    }
    if (staged_.size() + text.size() > kDraftSizeLimit) {
        staged_.clear();
        return Failure{"Could not keep a draft of the unsaved changes: the project is too large"};
    }
    staged_.append(text);
    return JsonNull{};
}

Result<JsonNull, Failure> DraftStore::saveStaged(const std::optional<std::string>& path,
                                                 std::int64_t matrix) {
    std::lock_guard lock(mutex_);
    const std::string text = std::exchange(staged_, std::string());
    auto parsed = parseJson(text);
    auto project = parsed ? projectFromJson(parsed.value())
                          : Result<Project, std::string>(std::move(parsed).takeError());
    if (!project) {
        return Failure{fmt::format("Could not keep a draft of the unsaved changes: the project "
                                   "sent in parts does not read: {}",
                                   project.error())};
    }
    return saveLocked(path, matrix, project.value());
}

Result<JsonNull, Failure> DraftStore::saveLocked(const std::optional<std::string>& path,
                                                 std::int64_t matrix, const Project& project) {
    if (closed_) {
        return JsonNull{}; // the user let these changes go; the process is ending
    }
    last_ = Draft{.id = ownName_,
                  .savedAt = utcNow(),
                  .path = path,
                  .matrix = matrix,
                  .document = path ? stampOf(*path) : std::nullopt,
                  .project = project};
    lastKept_ = false;
    return writeLast();
}

Result<JsonNull, Failure> DraftStore::writeLast() {
    auto failure = takeOwnership();
    if (!failure) {
        if (auto written = writeFileAtomically((directory_ / ownName_).string(),
                                               formatDraft(*last_), FolderSync::yes);
            !written) {
            failure = std::move(written).takeError();
        }
    }
    if (failure) {
        return Failure{
            fmt::format("Could not keep a draft of the unsaved changes: {}", failure->text)};
    }
    written_ = true;
    lastKept_ = true;
    return JsonNull{};
}

std::optional<Draft> DraftStore::lastDraft() {
    std::lock_guard lock(mutex_);
    return last_;
}

Result<JsonNull, Failure> DraftStore::keepLast() {
    std::lock_guard lock(mutex_);
    if (closed_ || !last_ || lastKept_) {
        return JsonNull{};
    }
    return writeLast();
}

Result<std::optional<LeftoverDraft>, Failure> DraftStore::readLeftover() {
    std::lock_guard lock(mutex_);
    std::error_code error;
    if (directory_.empty() || !fs::is_directory(directory_, error)) {
        return std::optional<LeftoverDraft>{}; // nothing was ever kept
    }
    if (auto failure = takeOwnership()) {
        return std::move(*failure);
    }
    std::optional<fs::path> newest;
    std::int64_t newestTime = 0;
    for (fs::directory_iterator it(directory_, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (isStaleTemporary(name)) {
            ::unlink(it->path().c_str()); // the old draft beside it is whole
            continue;
        }
        if (!isDraftName(name) || name == ownName_) {
            continue;
        }
        struct stat info {};
        if (::stat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        if (!newest || nanosOf(info.st_mtim) > newestTime) {
            newest = it->path();
            newestTime = nanosOf(info.st_mtim);
        }
    }
    if (error) {
        return Failure{fmt::format("{}: {}", directory_.string(), systemErrorText(error.value()))};
    }
    if (!newest) {
        return std::optional<LeftoverDraft>{};
    }
    auto bytes = readRegularFile(newest->string(), kDraftSizeLimit);
    if (!bytes) {
        // Not read whole (too many open files, an i/o error, no permission): nothing says the
        // draft is bad, so it stays where it is for the next start.
        return Failure{fmt::format("The draft of unsaved changes {} could not be read now ({}); "
                                   "it is kept and offered again at the next start",
                                   newest->string(), bytes.error().text)};
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.value().data()),
                                bytes.value().size());
    auto draft = parseDraft(text);
    if (!draft) {
        // A draft whose project still reads is offered as that project: untitled, so that
        // saving asks where, since its other fields are not to be trusted.
        auto salvaged = salvageProject(text);
        if (!salvaged) {
            return setAside(*newest, draft.error());
        }
        draft = Draft{.savedAt = utcOf(newestTime), .project = std::move(salvaged).value()};
    }
    LeftoverDraft leftover{std::move(draft).value(), false};
    leftover.draft.id = newest->filename().string();
    if (leftover.draft.path) {
        leftover.changedOnDisk = stampOf(*leftover.draft.path) != leftover.draft.document;
    }
    return std::optional<LeftoverDraft>{std::move(leftover)};
}

std::optional<Failure> DraftStore::removeOwn() {
    last_.reset();
    if (!written_) {
        return std::nullopt;
    }
    const fs::path file = directory_ / ownName_;
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return Failure{fmt::format("{}: {}", file.string(), systemErrorText(errno))};
    }
    written_ = false;
    (void)syncFolder(directory_.string());
    return std::nullopt;
}

Result<JsonNull, Failure> DraftStore::discard(const std::optional<std::string>& id) {
    std::lock_guard lock(mutex_);
    if (!id || *id == ownName_) {
        if (auto failure = removeOwn()) {
            return std::move(*failure);
        }
        return JsonNull{};
    }
    if (!isDraftName(*id)) {
        return Failure{fmt::format("{}: not the name of a draft", *id)};
    }
    if (auto failure = takeOwnership()) {
        return std::move(*failure);
    }
    const fs::path file = directory_ / *id;
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return Failure{fmt::format("{}: {}", file.string(), systemErrorText(errno))};
    }
    (void)syncFolder(directory_.string());
    return JsonNull{};
}

void DraftStore::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    (void)removeOwn();
}

} // namespace veradin
