#include "files/read_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace veradin {
namespace {

std::string text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

class ReadRegularFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/veradin-read-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        for (const char* name : {"ten", "empty", "pipe"}) {
            ::unlink((dir_ + "/" + name).c_str());
        }
        ::rmdir(dir_.c_str());
    }
    std::string dir_;
};

TEST_F(ReadRegularFile, ReadsUpToTheBoundAndNoFurther) {
    const std::string ten = dir_ + "/ten";
    std::ofstream(ten, std::ios::binary) << "0123456789";
    std::ofstream(dir_ + "/empty", std::ios::binary).flush();

    EXPECT_EQ(text(readRegularFile(ten, 10).value()), "0123456789");
    EXPECT_EQ(readRegularFile(ten, 9).error().message, ten + ": the file is larger than 9 bytes");
    EXPECT_TRUE(readRegularFile(dir_ + "/empty", 0).value().empty());
    const auto absent = readRegularFile(dir_ + "/absent", 10);
    EXPECT_EQ(absent.error().errorNumber, ENOENT);
    EXPECT_EQ(absent.error().message, "No such file or directory (os error 2)");
    EXPECT_EQ(readRegularFile(std::string("a\0b", 3), 10).error().message,
              "file name contained an unexpected NUL byte");
}

TEST_F(ReadRegularFile, AFileLongerThanItsSizeSaysIsStillBounded) {
    // Files in /proc report a size of 0 and have content: the bound holds while reading too.
    const std::string status = "/proc/self/status";
    const auto whole = readRegularFile(status, 1 << 20);
    ASSERT_TRUE(whole.ok()) << whole.error().message;
    EXPECT_TRUE(text(whole.value()).starts_with("Name:"));
    EXPECT_EQ(readRegularFile(status, 16).error().message,
              status + ": the file is larger than 16 bytes");
}

TEST_F(ReadRegularFile, RefusesPipesDevicesAndDirectoriesWithoutWaiting) {
    const std::string pipe = dir_ + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path :
         {pipe, std::string("/dev/zero"), std::string("/dev/null"), dir_}) {
        const auto read = readRegularFile(path, 1 << 20);
        ASSERT_FALSE(read.ok()) << path;
        EXPECT_EQ(read.error().errorNumber, 0);
        EXPECT_EQ(read.error().message, path + ": not a regular file");
    }
}

} // namespace
} // namespace veradin
