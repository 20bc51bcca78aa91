// String list line splitting and memory streams.
#include "base/Classes.h"

#include <gtest/gtest.h>

TEST(StringList, SplitsAtEveryLineEnd) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}}, // LF then a lone CR: two line ends
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"", {}},
        {"last", {"last"}},
    };
    for (const auto& c : cases) {
        TStringList l;
        l.SetText(c.text);
        EXPECT_EQ(l.Lines(), c.lines) << testing::PrintToString(c.text);
    }
}

TEST(StringList, LoadsFromStreamPosition) {
    TMemoryStream m;
    std::string text = "skip\r\nbookbegin.htm\rc:\\p\\one.htm\nbookend.htm";
    m.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    m.SetPosition(6);
    TStringList l;
    l.LoadFromStream(m);
    EXPECT_EQ(l.Lines(),
              (std::vector<std::string>{"bookbegin.htm", "c:\\p\\one.htm", "bookend.htm"}));
}

// A write the system takes into its buffer can still fail at the flush or
// the close: both say so, with the reason.
TEST(TFileStream, AFullDiskIsReportedByFlushAndClose) {
#ifdef _WIN32
    GTEST_SKIP() << "no full device on Windows";
#endif
    std::FILE* probe = std::fopen("/dev/full", "wb");
    if (!probe) GTEST_SKIP() << "no /dev/full here";
    std::fclose(probe);
    {
        TFileStream f("/dev/full", fmOpenReadWrite);
        EXPECT_EQ(f.Write("abc", 3), 3); // buffered
        try {
            f.FlushToDisk();
            ADD_FAILURE() << "flush succeeded";
        } catch (const EStreamError& e) {
            EXPECT_NE(std::string(e.what()).find("Cannot write file \"/dev/full\": "),
                      std::string::npos)
                << e.what();
        }
    }
    TFileStream f("/dev/full", fmOpenReadWrite);
    EXPECT_EQ(f.Write("abc", 3), 3);
    EXPECT_THROW(f.Close(), EStreamError);
    EXPECT_NO_THROW(f.Close());
    EXPECT_EQ(f.Write("abc", 3), 0);
}
