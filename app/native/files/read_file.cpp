#include "files/read_file.hpp"

#include "document/system_error_text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veradin {

namespace {

FileReadError systemError(int errorNumber) {
    return {errorNumber, systemErrorText(errorNumber)};
}

FileReadError tooLarge(const std::string& path, std::size_t maxBytes) {
    constexpr std::size_t kMebibyte = std::size_t{1} << 20;
    if (maxBytes % kMebibyte == 0 && maxBytes > 0) {
        return {0, fmt::format("{}: the file is larger than {} MiB", path, maxBytes / kMebibyte)};
    }
    return {0, fmt::format("{}: the file is larger than {} bytes", path, maxBytes)};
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

} // namespace

Result<std::vector<std::uint8_t>, FileReadError> readRegularFile(const std::string& path,
                                                                 std::size_t maxBytes) {
    if (path.find('\0') != std::string::npos) {
        return FileReadError{0, "file name contained an unexpected NUL byte"};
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
        return FileReadError{0, fmt::format("{}: not a regular file", path)};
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

} // namespace veradin
