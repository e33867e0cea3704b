#include "startup/process_limits.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace veradin {
namespace {

// Runs `body` in a child process (limits and signal dispositions stay there) and gives its
// exit status.
template <typename Body> int inChild(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(ProcessLimits, TooFewDescriptorsGiveAMessageNamingTheLimit) {
    EXPECT_EQ(inChild([] {
                  rlimit low{20, 20};
                  if (::setrlimit(RLIMIT_NOFILE, &low) != 0) {
                      return 2;
                  }
                  auto room = checkDescriptorRoom();
                  if (room) {
                      return 3;
                  }
                  const std::string& text = room.error().text;
                  const bool worded =
                      text.starts_with("too few file descriptors: the limit is 20 and ") &&
                      text.find(" are open, but Veradin needs 64 more; raise the limit "
                                "(ulimit -n) to at least ") != std::string::npos;
                  return worded ? 0 : 4;
              }),
              0);
    EXPECT_TRUE(checkDescriptorRoom(1).ok());
}

TEST(ProcessLimits, WritingPastTheFileSizeLimitFailsInsteadOfEndingTheProcess) {
    EXPECT_EQ(inChild([] {
                  ignoreFileSizeSignal();
                  rlimit small{1024, RLIM_INFINITY};
                  ::setrlimit(RLIMIT_FSIZE, &small);
                  std::FILE* file = std::tmpfile();
                  static char block[4096];
                  const bool failed = std::fwrite(block, 1, sizeof block, file) != sizeof block ||
                                      std::fflush(file) != 0;
                  return failed ? 0 : 1;
              }),
              0);
}

} // namespace
} // namespace veradin
