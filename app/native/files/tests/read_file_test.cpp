/*
 * Tests readRegularFile and readRegularFileIfPresent on ordinary files, a /proc file, a pipe,
 * devices and a directory. Both take a byte limit and refuse what is not a regular file; they
 * differ in that the second reports an absent file as nullopt instead of a failure.
 */
#include "files/read_file.hpp"
#include "temporary_folder.hpp"

#include <gtest/gtest.h>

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
    TemporaryFolder folder_;
    const std::string dir_ = folder_.string();
};

TEST_F(ReadRegularFile, ReadsUpToTheBoundAndNoFurther) {
    const std::string ten = dir_ + "/ten";
    std::ofstream(ten, std::ios::binary) << "0123456789";
    std::ofstream(dir_ + "/empty", std::ios::binary).flush();

    // The limit is inclusive: ten bytes pass with 10 and fail with 9, and an empty file passes
    // with 0.
    EXPECT_EQ(text(readRegularFile(ten, 10).value()), "0123456789");
    EXPECT_EQ(readRegularFile(ten, 9).error().text, ten + ": the file is larger than 9 bytes");
    EXPECT_TRUE(readRegularFile(dir_ + "/empty", 0).value().empty());
    const auto absent = readRegularFile(dir_ + "/absent", 10);
    EXPECT_EQ(absent.error().text, "No such file or directory (os error 2)");
    // A file the application keeps itself may be missing; the system's other texts name it.
    EXPECT_EQ(readRegularFileIfPresent(dir_ + "/absent", 10).value(), std::nullopt);
    // `ten` is a file, so a path below it fails with ENOTDIR, which is not taken for an absent
    // file.
    EXPECT_EQ(readRegularFileIfPresent(ten + "/inside", 10).error().text,
              ten + "/inside: Not a directory (os error 20)");
    // The explicit length 3 keeps the NUL and the "b"; built from the literal alone, the string
    // would end after "a".
    EXPECT_EQ(readRegularFile(std::string("a\0b", 3), 10).error().text,
              "file name contained an unexpected NUL byte");
}

TEST_F(ReadRegularFile, AFileLongerThanItsSizeSaysIsStillBounded) {
    // Files in /proc report a size of 0 and have content: the bound holds while reading too.
    const std::string status = "/proc/self/status";
    const auto whole = readRegularFile(status, 1 << 20);
    ASSERT_TRUE(whole.ok()) << whole.error().text;
    EXPECT_TRUE(text(whole.value()).starts_with("Name:"));
    // The reported size of 0 is within 16, so only counting the bytes actually read can produce
    // this failure.
    EXPECT_EQ(readRegularFile(status, 16).error().text,
              status + ": the file is larger than 16 bytes");
}

TEST_F(ReadRegularFile, RefusesPipesDevicesAndDirectoriesWithoutWaiting) {
    const std::string pipe = dir_ + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer, and /dev/zero never ends, so a
    // missing refusal could hang here or read up to the limit.
    for (const std::string& path :
         {pipe, std::string("/dev/zero"), std::string("/dev/null"), dir_}) {
        const auto read = readRegularFile(path, 1 << 20);
        ASSERT_FALSE(read.ok()) << path;
        EXPECT_EQ(read.error().text, path + ": not a regular file");
        // A refusal of our own already names the file.
        EXPECT_EQ(readRegularFileIfPresent(path, 1 << 20).error().text, read.error().text);
    }
}

} // namespace
} // namespace veradin
