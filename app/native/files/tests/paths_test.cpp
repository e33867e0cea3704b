/*
 * Checks the path helpers on text alone, mostly through tables of inputs and expected results; the
 * paths need not exist.
 */
#include "files/paths.hpp"

#include <gtest/gtest.h>

namespace veradin {
namespace {

TEST(Paths, ExtensionIsTheTextAfterTheLastDotOfTheFileName) {
    // A dot that starts the name begins no extension, while "doc." has an empty one. A trailing
    // slash is ignored, and in "..ach" the second dot counts.
    const struct {
        const char* path;
        std::optional<std::string> extension;
    } cases[] = {
        {"doc.ach", "ach"},
        {"/home/a/doc.backup.ACHZ", "ACHZ"},
        {"dir.d/doc", std::nullopt},
        {".ach", std::nullopt},
        {"/x/.ach", std::nullopt},
        {"doc.", ""},
        {"doc.ach/", "ach"},
        {"/", std::nullopt},
        {"", std::nullopt},
        {"dir/..", std::nullopt},
        {"..ach", "ach"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extensionOf(c.path), c.extension) << c.path;
    }
}

TEST(Paths, ExtensionComparisonIgnoresAsciiCaseOnly) {
    EXPECT_TRUE(hasExtension("a.AcHz", "achz"));
    // The whole extension must match, not just its beginning.
    EXPECT_FALSE(hasExtension("a.achz", "ach"));
    EXPECT_FALSE(hasExtension("a.ach", "achz"));
    EXPECT_FALSE(hasExtension(".ach", "ach"));
}

TEST(Paths, SplitsDirectoryAndFileName) {
    // Inner double slashes are kept, a trailing "/." is dropped, and a bare name gets the
    // directory ".".
    const struct {
        const char* path;
        const char* directory;
        const char* fileName;
    } cases[] = {
        {"doc.ach", ".", "doc.ach"},
        {"/doc.ach", "/", "doc.ach"},
        {"a//b/doc.ach", "a//b", "doc.ach"},
        {"a/doc.ach/.", "a", "doc.ach"},
    };
    for (const auto& c : cases) {
        const auto parts = splitFileName(c.path);
        ASSERT_TRUE(parts) << c.path;
        EXPECT_EQ(parts->directory, c.directory) << c.path;
        EXPECT_EQ(parts->fileName, c.fileName) << c.path;
    }
}

} // namespace
} // namespace veradin
