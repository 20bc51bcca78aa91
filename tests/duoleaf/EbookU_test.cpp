// The reader's rules: page range, page commands in both modes, go-to-page
// answers, page kinds and status texts, link kinds, sound files, includes.
#include "duoleaf/app/EbookU.h"

#include <gtest/gtest.h>

namespace {
std::string Show(TSpread s) {
    return std::to_string(s.LeftPage) + "," + std::to_string(s.RightPage);
}
} // namespace

TEST(EbookU, FindPageRange) {
    struct Case {
        std::vector<std::string> lines;
        int first, last;
        bool empty;
    } cases[] = {
        // The building tool's layout: markers, pages, then other files.
        {{"c:\\b\\bookbegin.htm", "c:\\b\\p1.htm", "c:\\b\\p2.htm", "c:\\b\\p3.htm",
          "c:\\b\\bookend.htm", "c:\\b\\pic.gif"},
         1,
         3,
         false},
        {{"p1.htm", "p2.htm", "bookend.htm"}, 0, 1, false},             // no begin marker
        {{"bookbegin.htm", "p1.htm", "p2.htm", "p3.htm"}, 1, 3, false}, // no end marker
        {{"BookBegin.htm", "p1.htm", "BOOKEND.HTM"}, 0, 2, false},      // other case: not markers
        {{"bookbegin.htm", "only.htm", "bookend.htm"}, 1, 1, true},     // one page is empty
        {{"bookend.htm", "p1.htm", "p2.htm", "bookbegin.htm"}, 4, -1, true},
        {{"x:bookbegin.htm", "d\\p1.htm", "d:p2.htm", "x/bookend.htm"},
         1,
         3,
         false}, // '/' is no separator
        {{}, 0, -1, true},
    };
    for (const auto& c : cases) {
        TPageRange r = FindPageRange(c.lines);
        EXPECT_EQ(r.FirstPage, c.first) << testing::PrintToString(c.lines);
        EXPECT_EQ(r.LastPage, c.last) << testing::PrintToString(c.lines);
        EXPECT_EQ(r.Empty(), c.empty) << testing::PrintToString(c.lines);
    }
}

TEST(EbookU, TwoPageCommands) {
    // Five pages at list indices 1..5 (index 0 is the begin marker).
    TPageRange five{1, 5}, four{1, 4}, two{1, 2};
    struct Step {
        TPageCommand cmd;
        const char* after;
    };
    struct Case {
        TPageRange r;
        std::vector<Step> steps;
    } cases[] = {
        {five,
         {{pcFirst, "1,2"},
          {pcNext, "3,4"},
          {pcNext, "4,5"},
          {pcNext, "4,5"},
          {pcPrevious, "2,3"},
          {pcPrevious, "1,2"},
          {pcPrevious, "1,2"},
          {pcLast, "4,5"}}},
        {four,
         {{pcFirst, "1,2"},
          {pcNext, "3,4"},
          {pcNext, "3,4"},
          {pcPrevious, "1,2"},
          {pcLast, "3,4"}}},
        {two, {{pcNext, "1,2"}, {pcPrevious, "1,2"}, {pcLast, "1,2"}}},
    };
    for (const auto& c : cases) {
        TSpread s = FirstSpread(c.r, false);
        for (const auto& step : c.steps) {
            s = MovePages(step.cmd, s, c.r, false);
            EXPECT_EQ(Show(s), step.after)
                << "last page " << c.r.LastPage << " command " << step.cmd;
        }
    }
}

TEST(EbookU, SinglePageCommands) {
    TPageRange five{1, 5};
    struct Step {
        TPageCommand cmd;
        int left;
    } steps[] = {{pcPrevious, 1}, {pcNext, 2},     {pcNext, 3}, {pcLast, 5},
                 {pcNext, 5},     {pcPrevious, 4}, {pcFirst, 1}};
    TSpread s = FirstSpread(five, true);
    EXPECT_EQ(Show(s), "1,-1");
    for (const auto& step : steps) {
        s = MovePages(step.cmd, s, five, true);
        EXPECT_EQ(Show(s), std::to_string(step.left) + ",-1") << step.cmd;
    }
}

TEST(EbookU, ModeSwitchFitsSpread) {
    TPageRange five{1, 5};
    EXPECT_EQ(Show(FitSpread({5, -1}, five, false)), "4,5"); // last page alone: the last two
    EXPECT_EQ(Show(FitSpread({3, -1}, five, false)), "3,4");
    EXPECT_EQ(Show(FitSpread({4, 5}, five, true)), "4,-1"); // single keeps the left page
}

TEST(EbookU, GotoPage) {
    TPageRange five{1, 5};
    struct Case {
        const char* answer;
        bool single;
        TGotoAnswer::TKind kind;
        const char* result; // message or spread
    } cases[] = {
        {"", false, TGotoAnswer::gaNothing, ""},
        {"abc", false, TGotoAnswer::gaMessage, "abc is an invalid page number"},
        {"2.5", true, TGotoAnswer::gaMessage, "2.5 is an invalid page number"},
        {"0", false, TGotoAnswer::gaMessage, "page out of range"},
        {"6", true, TGotoAnswer::gaMessage, "page out of range"},
        {"-1", true, TGotoAnswer::gaMessage, "page out of range"},
        {"1", false, TGotoAnswer::gaGo, "1,2"},
        {"3", false, TGotoAnswer::gaGo, "3,4"},
        {"5", false, TGotoAnswer::gaGo, "4,5"}, // the asked page on the right
        {"5", true, TGotoAnswer::gaGo, "5,-1"},
        {" 2 ", true, TGotoAnswer::gaGo, "2,-1"},
    };
    for (const auto& c : cases) {
        TGotoAnswer a = GotoPage(c.answer, five, c.single);
        EXPECT_EQ(a.Kind, c.kind) << c.answer;
        EXPECT_EQ(a.Kind == TGotoAnswer::gaGo ? Show(a.Spread) : a.Message, c.result) << c.answer;
    }
    EXPECT_EQ(GotoPrompt(five), "Goto (1 - 5");
    // Page numbers count from the first page, not from the list's start.
    EXPECT_EQ(Show(GotoPage("2", TPageRange{3, 9}, true).Spread), "4,-1");
}

TEST(EbookU, PageKindsAndStatus) {
    struct Case {
        const char* name;
        TPageKind kind;
    } cases[] = {
        {"a.htm", pkHtml},    {"A.HTM", pkHtml},    {"b.html", pkHtml},    {"c.Txt", pkHtml},
        {"d.bmp", pkPicture}, {"e.GIF", pkPicture}, {"f.jpg", pkPicture},  {"g.png", pkNone},
        {"h.jpeg", pkNone},   {"noext", pkNone},    {"x.htm.bak", pkNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageKindOf(c.name), c.kind) << c.name;
    EXPECT_EQ(PictureDocument("map.gif"),
              (std::vector<std::string>{"<html><head><title></title></head>", "<body>",
                                        "<img src=\"map.gif\">", "</body></html>"}));
    EXPECT_EQ(StatusText(3, TPageRange{1, 5}, "chapter.html"), "page 3 - chapter");
    EXPECT_EQ(StatusText(0, TPageRange{0, 5}, "a.b.htm"), "page 1 - a.b");
}

TEST(EbookU, OnlyFilesThatAreNotHtmlMayBeGuessedPlainText) {
    struct Case {
        const char* name;
        bool guess;
    } cases[] = {
        {"a.htm", false},     {"B.HTM", false},     {"c.html", false}, {"sub/d.Html", false},
        {"e.txt", true},      {"F.TXT", true},      {"g", true},       {"h.htm.txt", true},
        {"i.txt.htm", false}, {"notes.text", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GuessesPlainText(c.name), c.guess) << c.name;
}

TEST(EbookU, LinkKinds) {
    struct Case {
        const char* src;
        TLinkKind kind;
    } cases[] = {
        {"http://example.org/", lkWeb},
        {"HTTP://EXAMPLE.ORG", lkWeb},
        {"mailto:a@b.example", lkWeb},
        {"https://example.org/", lkWeb},
        {"http://example.org/song.wav", lkWeb}, // web comes first
        // Web and mail links that are no well-formed address are refused.
        {"http:..\\..\\..\\windows\\system32\\notepad.exe", lkRefused},
        {"HTTP:c:\\windows\\notepad.exe", lkRefused},
        {"http://example.org\\..\\x.exe", lkRefused},
        {"https://user:secret@example.org/", lkRefused},
        {"http:///etc/passwd", lkRefused},
        {"mailto:", lkRefused},
        {"mailto:\"a\"@b.example", lkRefused},
        {"http://example.org/a b", lkRefused},
        {"http://example.org/song.wav\\..\\..\\x", lkRefused},
        // Everything else is only looked up in the book by its file name.
        {"c:\\windows\\system32\\notepad.exe", lkPage},
        {"file:///c:/windows/notepad.exe", lkPage},
        {"\\\\server\\share\\run.exe", lkPage},
        {"\\\\?\\c:\\windows\\notepad.exe", lkPage},
        {"javascript:alert(1)", lkPage},
        {"..\\..\\program.exe", lkPage},
        {"tune.mid", lkSound},
        {"c:\\s\\Tune.WaV", lkSound},
        {"x.mp3", lkSound},
        {"x.ogg", lkPage},
        {"page2.htm#top", lkPage},
        {"#top", lkPage},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkKindOf(c.src), c.kind) << c.src;
    // The longest address that may reach the shell, and one byte more.
    std::string longest = "http://example.org/" + std::string(2048 - 19, 'a');
    EXPECT_EQ(LinkKindOf(longest), lkWeb);
    EXPECT_EQ(LinkKindOf(longest + "a"), lkRefused);
}

TEST(EbookU, PageLinksAndSoundFiles) {
    struct Case {
        const char* src;
        const char* file;
        const char* anchor;
    } cases[] = {
        {"page2.htm#top", "page2.htm", "top"},
        {"c:\\b\\p.htm", "p.htm", ""},
        {"#only", "", "only"},
        {"p.htm#a#b", "p.htm", "a#b"},
        {"dir/p.htm", "dir/p.htm", ""},
    };
    for (const auto& c : cases) {
        TPageLink l = SplitPageLink(c.src);
        EXPECT_EQ(l.FileName, c.file) << c.src;
        EXPECT_EQ(l.Anchor, c.anchor) << c.src;
    }
    EXPECT_EQ(SoundTempFile("c:\\book\\", ".mid"), "c:\\book\\tmpsound.MID");
    EXPECT_EQ(SoundTempFile("c:\\book\\", ".Wav"), "c:\\book\\tmpsound.WAV");
    EXPECT_EQ(
        SoundTempFiles("d:\\"),
        (std::vector<std::string>{"d:\\tmpsound.wav", "d:\\tmpsound.mid", "d:\\tmpsound.mp3"}));
    EXPECT_TRUE(IsSoundExtension(".mP3"));
    EXPECT_FALSE(IsSoundExtension(".mp4"));
}

TEST(EbookU, IncludeKeywords) {
    TIncludeContext c;
    c.OwnerName = "Quen Haldor";
    c.PageCount = 5;
    c.PageIndex = 3;
    c.Now = {2026, 12, 1, 9, 5, 7};
    c.Format = DefaultFormatSettings();
    c.Format.TimeSeparator = '.';
    struct Case {
        const char* command;
        std::string text;
    } cases[] = {
        {"owner", "Quen Haldor"},
        {"OWNER", ""},
        {"date", "1-December-2026"},
        {"time", "09.05.07"},
        {"pages", "5"},
        {"page", "3"},
        {"Page", ""},
        {"unknown", ""},
        {"quensoft", "<a href=\"http://www.quirewright.example/\">Quirewright Free Programs</a>"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(IncludeTextFor(k.command, c), k.text) << k.command;
    c.PageIndex = -1;
    EXPECT_EQ(IncludeTextFor("page", c), "");
    c.PageIndex = 0;
    EXPECT_EQ(IncludeTextFor("page", c), "0");
    // The quensoft link is one the reader opens in the browser.
    EXPECT_EQ(LinkKindOf(QuirewrightHome), lkWeb);
    EXPECT_NE(QuirewrightLink().find(QuirewrightHome), std::string::npos);
}

TEST(EbookU, MessagesForBooksThatCannotBeRead) {
    EXPECT_EQ(DamagedBookText("page3.htm", ""),
              "The book is damaged: \"page3.htm\" could not be read.");
    EXPECT_EQ(DamagedBookText("pic.gif", "Compression error"),
              "The book is damaged: \"pic.gif\" could not be read (Compression error).");
    EXPECT_EQ(NoMemoryForPageText(), "Not enough memory to show this page.");
}
