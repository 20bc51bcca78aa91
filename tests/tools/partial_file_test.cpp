// Writing through a temporary file: the target changes only on a complete
// commit, the temporary file never outlives the writer, and a stale one
// from a killed run is replaced.
#include "tools/duoleaf-pack/partial_file.h"

#include "tools/duoleaf-pack/book_files.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <string>

namespace fs = std::filesystem;

namespace {

void Put(TStream& s, const std::string& text) {
    s.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

// The older text is longer than the new one on purpose: writing over it in place would leave its
// tail behind "new book".
TEST(PartialFile, CommitReplacesTheTargetWhole) {
    TTempFolder dir;
    const fs::path target = dir.Write("Book.exe", "the older book, longer than the new one");
    {
        TPartialFile file(target);
        Put(file.Open(), "new book");
        // Until the commit both files exist side by side, and the target still has its older text.
        EXPECT_TRUE(fs::exists(file.Partial()));
        EXPECT_EQ(ReadAll(target), "the older book, longer than the new one");
        file.Commit();
    }
    EXPECT_EQ(ReadAll(target), "new book");
    EXPECT_FALSE(fs::exists(target.string() + ".partial"));
}

// Runs once without opening the temporary file and once with it half written, since the destructor
// has to cope with both.
TEST(PartialFile, WithoutCommitTheOlderFileStaysAndTheTemporaryGoes) {
    TTempFolder dir;
    const fs::path target = dir.Write("Book.exe", "older");
    for (bool opened : {false, true}) {
        TPartialFile file(target);
        if (opened) Put(file.Open(), "half a book");
    }
    EXPECT_EQ(ReadAll(target), "older");
    EXPECT_FALSE(fs::exists(target.string() + ".partial"));
}

TEST(PartialFile, AStaleTemporaryFileIsReplaced) {
    TTempFolder dir;
    const fs::path target = dir / "Book.exe";
    // Far longer than the new text, so bytes that survived from it would show.
    dir.Write("Book.exe.partial", std::string(100000, 'k'));
    {
        TPartialFile file(target);
        TStream& s = file.Open();
        Put(s, "fresh");
        // Position 5 after five bytes shows that writing began at 0 and was not added to the old
        // contents.
        EXPECT_EQ(s.Position(), 5);
        file.Commit();
    }
    EXPECT_EQ(ReadAll(target), "fresh");
    EXPECT_FALSE(fs::exists(target.string() + ".partial"));
}

TEST(PartialFile, CreateFailuresSayWhy) {
    TTempFolder dir;
    struct {
        fs::path target;
        std::string message;
    } cases[] = {
        // 251 characters are a good name, but not with ".partial" added.
        {dir / std::string(251, 'n'), "the name is too long for the system"},
        {dir / "no-folder" / "Book.exe",
         "Cannot create file \"" + (dir / "no-folder" / "Book.exe.partial").string() + "\": "},
    };
    for (auto& c : cases) {
        try {
            TPartialFile file(c.target);
            file.Open();
            // Reached when Open succeeds against expectation; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << c.target << " was created";
        } catch (const EPackError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            // Some text must follow the expected message, which is where the system's reason
            // stands.
            EXPECT_GT(what.size(), what.find(c.message) + c.message.size())
                << "no reason: " << what;
        }
        // The overload with an error code is needed because the name of 259 characters makes the
        // query itself fail, and the other overload would throw.
        std::error_code ec;
        EXPECT_FALSE(fs::exists(c.target.string() + ".partial", ec));
    }
}

} // namespace
