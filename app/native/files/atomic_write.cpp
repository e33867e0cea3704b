#include "files/atomic_write.hpp"

#include "document/system_error_text.hpp"
#include "document/text_codec.hpp"
#include "files/paths.hpp"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <variant>
#include <vector>

namespace veradin {

namespace {

// Attempt 0 uses the plain name and attempts 1 to 15 add a number, so at most 16 names are tried.
constexpr int kNumberedAttempts = 15;

std::string joinPath(const std::string& directory, const std::string& name) {
    return directory == "/" ? "/" + name : directory + "/" + name;
}

// Helps to vary the temporary names. A result of 0 on a clock failure does no harm, because O_EXCL
// decides whether a name is free.
long subSecondNanos() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) {
        return 0;
    }
    return now.tv_nsec;
}

// As many links as the kernel follows in one lookup.
constexpr int kMaxLinks = 40;

std::variant<std::string, int> readLink(const std::string& link) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return errno;
        }
        // readlink cuts a long target without saying so. A length equal to the buffer size may
        // therefore be a cut one, and the read is repeated with twice the room: 256, then 512 and
        // so on.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The file a save through `path` must replace: at the end of its chain of symbolic links, so
// that the links stay links and the file they name gets the content. That file need not
// exist yet (a dangling link is written through). Gives the error number when the chain is
// too long or cannot be read.
std::variant<std::string, int> resolveLinks(std::string path) {
    for (int hop = 0;; ++hop) {
        struct stat info {};
        // A failed lstat ends the chain too, which covers a target that does not exist yet. Other
        // causes, such as a folder that may not be searched, show up when the temporary file is
        // created.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        // `hop` counts the links already followed: 40 are accepted, and a path that is still a
        // link after them gives ELOOP.
        if (hop == kMaxLinks) {
            return ELOOP;
        }
        auto target = readLink(path);
        if (const int* error = std::get_if<int>(&target)) {
            return *error;
        }
        std::string& next = std::get<std::string>(target);
        // A relative target counts from the directory that holds the link.
        const std::size_t slash = path.rfind('/');
        if (next.empty() || next.front() == '/' || slash == std::string::npos) {
            path = std::move(next);
        } else {
            // For a link "/a/b/link" that names "c/d", this gives "/a/b/c/d".
            path = path.substr(0, slash + 1) + next;
        }
    }
}

struct CreatedFile {
    int fd = -1;
    std::string path;
};

// Creates the temporary file new; never opens one that already exists.
Status<CreatedFile> createTemporary(const std::string& target, const PathParts& split) {
    // The process id keeps two running processes from choosing the same first name. For "x.ach" in
    // process 123 it is "x.ach.tmp-123", and later attempts append the attempt number and the
    // nanoseconds.
    const std::string base = fmt::format("{}.tmp-{}", split.fileName, getpid());
    for (int attempt = 0; attempt <= kNumberedAttempts; ++attempt) {
        const std::string name =
            attempt == 0 ? base : fmt::format("{}-{}-{}", base, attempt, subSecondNanos());
        const std::string path = joinPath(split.directory, name);
        // c_str() would end at the NUL, and open would then create a file with a shorter name than
        // the one meant.
        if (path.find('\0') != std::string::npos) {
            return Failure{fmt::format("{}: file name contained an unexpected NUL byte", path)};
        }
        // O_EXCL makes open fail with EEXIST when the name is taken, even by a symbolic link. The
        // mode 0666 is narrowed by the process's umask.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return CreatedFile{fd, path};
        }
        const int error = errno;
        // A taken name is worth another attempt; other errors would meet the next name as well.
        if (error != EEXIST) {
            return Failure{fmt::format("{}: {}", path, systemErrorText(error))};
        }
    }
    return Failure{fmt::format("{}: could not create a temporary file next to it", target)};
}

Status<std::monostate> writeAll(int fd, std::string_view bytes) {
    // write may take fewer bytes than offered, so the loop goes on with the rest. Empty content
    // skips the loop and leaves an empty file.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Failure{systemErrorText(errno)};
        }
        if (written == 0) {
            return Failure{"failed to write whole buffer"};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::monostate{};
}

Status<std::monostate> syncAndClose(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            // Saved before close, which may overwrite errno.
            const int error = errno;
            ::close(fd);
            return Failure{systemErrorText(error)};
        }
    }
    ::close(fd);
    return std::monostate{};
}

// Writes the new content into the temporary file: given its open descriptor and its path.
using Filler = std::function<Status<std::monostate>(int fd, const std::string& temporaryPath)>;

// Steps after creation; on failure the caller removes the temporary file.
Status<std::monostate> fillAndReplace(const CreatedFile& temporary, const std::string& target,
                                      const Filler& fill) {
    if (auto written = fill(temporary.fd, temporary.path); !written) {
        ::close(temporary.fd);
        return written;
    }
    // The descriptor still names the file the filler wrote, also when it reopened it by name.
    if (auto synced = syncAndClose(temporary.fd); !synced) {
        return synced;
    }
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        if (::chmod(temporary.path.c_str(), existing.st_mode & 07777) != 0) {
            return Failure{systemErrorText(errno)};
        }
    }
    if (::rename(temporary.path.c_str(), target.c_str()) != 0) {
        return Failure{systemErrorText(errno)};
    }
    return std::monostate{};
}

// All decimal digits, at least one.
bool isNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id in a temporary name of `fileName` ("NAME.tmp-PID" or "NAME.tmp-PID-N-NS"),
// or 0 when `name` is not one.
pid_t temporaryOwner(std::string_view name, std::string_view fileName) {
    const std::string prefix = fmt::format("{}.tmp-", fileName);
    if (!name.starts_with(prefix)) {
        return 0;
    }
    std::string_view rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    const std::string_view pid = rest.substr(0, dash);
    if (dash != std::string_view::npos) {
        const std::string_view numbered = rest.substr(dash + 1);
        const std::size_t second = numbered.find('-');
        if (second == std::string_view::npos || !isNumber(numbered.substr(0, second)) ||
            !isNumber(numbered.substr(second + 1))) {
            return 0;
        }
    }
    if (!isNumber(pid) || pid.size() > 9) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(std::string(pid)));
}

// Only a process that does not exist at all: one that runs (even under another user, or
// with the id reused) may be writing the file.
bool processIsGone(pid_t pid) {
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

Status<std::monostate> replaceFile(const std::string& path, const Filler& fill,
                                   FolderSync folderSync) {
    const auto named = splitFileName(path);
    if (!named || !isValidUtf8(named->fileName)) {
        return Failure{fmt::format("{}: not a file name", path)};
    }
    auto resolved = resolveLinks(path);
    if (const int* error = std::get_if<int>(&resolved)) {
        return Failure{fmt::format("{}: {}", path, systemErrorText(*error))};
    }
    const std::string& target = std::get<std::string>(resolved);
    const auto split = target == path ? named : splitFileName(target);
    if (!split) {
        return Failure{fmt::format("{}: not a file name", path)};
    }
    auto created = createTemporary(target, *split);
    if (!created) {
        return std::move(created).takeError();
    }
    const CreatedFile& temporary = created.value();
    auto replaced = fillAndReplace(temporary, target, fill);
    if (!replaced) {
        ::unlink(temporary.path.c_str());
        return replaced;
    }
    if (folderSync == FolderSync::yes) {
        return syncFolder(split->directory);
    }
    return replaced;
}

} // namespace

int removeStaleTemporaries(const std::string& path) {
    auto resolved = resolveLinks(path);
    const std::string* target = std::get_if<std::string>(&resolved);
    const auto split = target ? splitFileName(*target) : std::nullopt;
    if (!split) {
        return 0;
    }
    DIR* folder = ::opendir(split->directory.c_str());
    if (folder == nullptr) {
        return 0;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(folder)) {
        const pid_t owner = temporaryOwner(entry->d_name, split->fileName);
        if (owner != 0 && owner != ::getpid() && processIsGone(owner)) {
            stale.emplace_back(entry->d_name);
        }
    }
    ::closedir(folder);
    int removed = 0;
    for (const std::string& name : stale) {
        const std::string file = joinPath(split->directory, name);
        struct stat info {};
        if (::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::unlink(file.c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

Status<std::monostate> syncFolder(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Failure{systemErrorText(errno)};
    }
    return syncAndClose(fd);
}

Status<std::monostate> writeFileAtomically(const std::string& path, std::string_view bytes,
                                           FolderSync folderSync) {
    return replaceFile(
        path, [bytes](int fd, const std::string&) { return writeAll(fd, bytes); }, folderSync);
}

Status<std::monostate> writeFileAtomicallyBy(const std::string& path, const FillFile& fill) {
    return replaceFile(
        path, [&fill](int, const std::string& temporaryPath) { return fill(temporaryPath); },
        FolderSync::no);
}

} // namespace veradin
