#include "files/read_file.hpp"

#include "document/system_error_text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veradin {

namespace {

Failure tooLarge(const std::string& path, std::size_t maxBytes) {
    constexpr std::size_t kMebibyte = std::size_t{1} << 20;
    if (maxBytes % kMebibyte == 0 && maxBytes > 0) {
        return Failure{
            fmt::format("{}: the file is larger than {} MiB", path, maxBytes / kMebibyte)};
    }
    return Failure{fmt::format("{}: the file is larger than {} bytes", path, maxBytes)};
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// The reading itself; `errorNumber` is the system's error number when the system failed it.
Status<std::vector<std::uint8_t>> readBounded(const std::string& path, std::size_t maxBytes,
                                              int& errorNumber) {
    const auto systemError = [&errorNumber](int number) {
        errorNumber = number;
        return Failure{systemErrorText(number)};
    };
    if (path.find('\0') != std::string::npos) {
        return Failure{"file name contained an unexpected NUL byte"};
    }
    // Without O_NONBLOCK, opening a named pipe waits for a writer and freezes the caller.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        return systemError(errno);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return systemError(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return Failure{fmt::format("{}: not a regular file", path)};
    }
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return tooLarge(path, maxBytes);
    }
    // A regular file does not need the flag; reads then wait as usual on slow storage instead
    // of failing with EAGAIN.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
    }

    // The size is only a hint (files in /proc say 0, a file may grow): read to the end, but
    // never past the bound.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    constexpr std::size_t kChunk = 64 * 1024;
    for (;;) {
        const std::size_t used = bytes.size();
        if (used > maxBytes) {
            return tooLarge(path, maxBytes);
        }
        // One byte past the bound is enough to tell that the file is too large.
        const std::size_t room = maxBytes - used < kChunk ? maxBytes - used + 1 : kChunk;
        bytes.resize(used + room);
        const ssize_t count = ::read(file.get(), bytes.data() + used, room);
        if (count < 0) {
            bytes.resize(used);
            if (errno == EINTR) {
                continue;
            }
            return systemError(errno);
        }
        bytes.resize(used + static_cast<std::size_t>(count));
        if (count == 0) {
            return bytes;
        }
    }
}

} // namespace

Status<std::vector<std::uint8_t>> readRegularFile(const std::string& path, std::size_t maxBytes) {
    int errorNumber = 0;
    return readBounded(path, maxBytes, errorNumber);
}

Status<std::optional<std::vector<std::uint8_t>>> readRegularFileIfPresent(const std::string& path,
                                                                          std::size_t maxBytes) {
    int errorNumber = 0;
    auto bytes = readBounded(path, maxBytes, errorNumber);
    if (bytes) {
        return std::optional(std::move(bytes).value());
    }
    if (errorNumber == ENOENT) {
        return std::optional<std::vector<std::uint8_t>>{};
    }
    // The system's texts do not name the file; our own refusals already do.
    if (errorNumber != 0) {
        return Failure{fmt::format("{}: {}", path, bytes.error().text)};
    }
    return std::move(bytes).takeError();
}

} // namespace veradin
