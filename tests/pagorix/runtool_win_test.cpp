// Running the signing tool on Windows: arguments reach the program as
// given (a path with spaces and backslashes), its exit code and output
// come back, and a program that is not there is told apart.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "tools/booksign/runtool.h"

TEST(RunTool, ArgumentsOutputAndExitCodeOnWindows) {
    char Self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, Self, MAX_PATH), 0u);
    // The test program lists its tests into a file whose path has a space:
    // it lands there only when the argument arrives whole.
    const std::filesystem::path Dir = std::filesystem::temp_directory_path() / "run tool test";
    std::filesystem::create_directories(Dir);
    const std::filesystem::path Xml = Dir / "list.xml";
    std::filesystem::remove(Xml);
    const TToolRun List = RunTool(Self, {"--gtest_list_tests", "--gtest_filter=RunTool.*",
                                         "--gtest_output=xml:" + Xml.string()});
    ASSERT_TRUE(List.Started);
    EXPECT_EQ(List.ExitCode, 0);
    EXPECT_NE(List.Output.find("ArgumentsOutputAndExitCodeOnWindows"), std::string::npos)
        << List.Output;
    EXPECT_TRUE(std::filesystem::exists(Xml)) << Xml.string();
    std::filesystem::remove_all(Dir);
    const TToolRun Exit = RunTool("cmd.exe", {"/c", "exit 7"});
    ASSERT_TRUE(Exit.Started);
    EXPECT_EQ(Exit.ExitCode, 7);
    EXPECT_FALSE(RunTool("no-such-program-here", {}).Started);
}
