#include "host_fixture.hpp"
#include "temporary_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace veradin {
namespace {

using testing::HostFixture;

TEST(PickCopyPaths, GivesEveryChosenDocumentOrNoneWhenCancelled) {
    HostFixture fixture;
    fixture.shell.scriptFilesPanel({"/tmp/north-desk.achz", "/tmp/south desk.ach"});
    EXPECT_EQ(fixture.result("pick_copy_paths"),
              R"(["/tmp/north-desk.achz","/tmp/south desk.ach"])");
    EXPECT_EQ(fixture.result("pick_copy_paths"), "[]");
    const auto shown = fixture.shell.shown();
    ASSERT_EQ(shown.size(), 2U);
    const auto& panel = std::get<OpenPanel>(shown[0]);
    EXPECT_TRUE(panel.multiple);
    EXPECT_EQ(panel.filter.extensions, (std::vector<std::string>{"ach", "achz"}));
}

TEST(PickCopyPaths, RefusesANameThatIsNotText) {
    HostFixture fixture;
    fixture.shell.scriptFilesPanel({"/tmp/ok.achz", "/tmp/bad\xff.achz"});
    EXPECT_EQ(fixture.failure("pick_copy_paths"),
              "/tmp/bad\xEF\xBF\xBD.achz: the name of the chosen file is not UTF-8 text; rename "
              "it or choose another");
}

TEST(FileStamps, ChangeWithTheFileAndAreNullForWhatCannotBeSeen) {
    const TemporaryFolder folder;
    const std::filesystem::path copy = folder.path() / "north-desk.achz";
    std::ofstream(copy) << "first";
    HostFixture fixture;
    const std::string args = R"({"paths":[")" + copy.string() + R"(",")" +
                             (folder.path() / "gone.ach").string() + R"("]})";
    const std::string first = fixture.result("file_stamps", args);
    EXPECT_TRUE(first.starts_with(R"([{"size":5,"modified":")")) << first;
    EXPECT_TRUE(first.ends_with(R"("},null])")) << first;
    EXPECT_EQ(fixture.result("file_stamps", args), first);

    // Another analyst's save of the same length, a second later, is still a change.
    std::ofstream(copy) << "other";
    std::filesystem::last_write_time(copy, std::filesystem::last_write_time(copy) +
                                               std::chrono::seconds(1));
    const std::string second = fixture.result("file_stamps", args);
    EXPECT_TRUE(second.starts_with(R"([{"size":5,"modified":")")) << second;
    EXPECT_NE(second, first);
}

TEST(FileStamps, RefuseWhatIsNotAListOfPaths) {
    HostFixture fixture;
    EXPECT_NE(
        fixture.failure("file_stamps", R"({"paths":"/tmp/a.ach"})").find("expected a sequence"),
        std::string::npos);
    EXPECT_NE(fixture.failure("file_stamps", R"({"paths":["/tmp/a.ach",3]})").find("item 1:"),
              std::string::npos);
}

} // namespace
} // namespace veradin
