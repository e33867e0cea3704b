#include "startup/process_limits.hpp"

#include <dirent.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <csignal>

namespace veradin {

namespace {

// The descriptors open now, from /proc/self/fd; none counted when it cannot be listed.
long openDescriptors() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return 0;
    }
    long count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    ::closedir(folder);
    return count - 1; // the folder's own descriptor
}

} // namespace

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

Status<std::monostate> checkDescriptorRoom(long needed) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::monostate{};
    }
    const long soft = static_cast<long>(limit.rlim_cur);
    const long open = openDescriptors();
    if (soft - open >= needed) {
        return std::monostate{};
    }
    return Failure{fmt::format("too few file descriptors: the limit is {} and {} are open, but "
                               "Veradin needs {} more; raise the limit (ulimit -n) to at least {}",
                               soft, open, needed, open + needed)};
}

} // namespace veradin
