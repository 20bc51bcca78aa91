/*
 * Runs RenameOver and SyncFileToDisk on real files in the working directory; both return an empty
 * string on success and a reason on failure. ReadAll opens the file anew, so it sees only what has
 * left the writer's buffer. The file names are fixed, so two runs must not share a directory.
 */
#include "base/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Files, RenameOverReplacesAnExistingFileWhole) {
    {
        // Both streams are temporaries, closed at the end of their statements, so the contents are
        // written before the rename.
        std::ofstream("old.txt", std::ios::binary) << "old contents";
        std::ofstream("new.txt", std::ios::binary) << "new";
    }
    EXPECT_EQ(RenameOver("new.txt", "old.txt"), "");
    EXPECT_EQ(ReadAll("old.txt"), "new");
    std::FILE* gone = std::fopen("new.txt", "rb");
    EXPECT_EQ(gone, nullptr);
    if (gone) std::fclose(gone);
    std::remove("old.txt");
}

TEST(Files, RenameOverOfAMissingFileSaysWhyAndKeepsTheTarget) {
    std::ofstream("kept.txt", std::ios::binary) << "kept";
    EXPECT_NE(RenameOver("no-such-file.txt", "kept.txt"), "");
    EXPECT_EQ(ReadAll("kept.txt"), "kept");
    std::remove("kept.txt");
}

TEST(Files, SyncFileToDiskWritesTheBuffer) {
    std::FILE* f = std::fopen("synced.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("buffered", f);
    EXPECT_EQ(SyncFileToDisk(f), "");
    // Read while f is still open, so the text got there through the sync and not through fclose.
    EXPECT_EQ(ReadAll("synced.txt"), "buffered");
    std::fclose(f);
    std::remove("synced.txt");
}

} // namespace

namespace {

// A full disk, where the system has one to try (/dev/full on Linux).
TEST(Files, SyncFileToDiskReportsAFullDisk) {
#ifdef _WIN32
    GTEST_SKIP() << "no full device on Windows";
#endif
    std::FILE* f = std::fopen("/dev/full", "wb");
    if (!f) GTEST_SKIP() << "no /dev/full here";
    std::fputs("lost", f);
    EXPECT_NE(SyncFileToDisk(f), "");
    std::fclose(f);
}

} // namespace
