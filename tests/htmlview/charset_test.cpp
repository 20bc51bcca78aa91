// Pages saved in UTF-8 or UTF-16 read as the Windows-1252 text the engine works in.
#include "htmlview/charset.h"

#include <gtest/gtest.h>

#include "htmlview/docview.h"
#include "htmlview/testhost.h"

// Checks how a page's encoding is detected from its bytes and how the text then becomes one byte
// per character. A table runs detection and conversion separately on the same input, and a second
// test loads UTF-8 bytes into a view and reads them back through a selection. Byte-order marks
// never reach the converted text.
TEST(HtCharset, DetectsAndConverts) {
    struct Case {
        const char* name;
        std::string in;
        THtCharset charset;
        std::string out;
    };
    // A declaration outranks what the bytes look like: C3 A9 becomes E9 when nothing is declared,
    // but stays two bytes under iso-8859-1. A character with no Windows-1252 byte becomes a single
    // question mark, even if it took four bytes. The UTF-16 inputs pass their length, since their
    // zero bytes would otherwise end the string early.
    const Case cases[] = {
        {"plain ASCII", "<p>tea</p>", csWindows1252, "<p>tea</p>"},
        {"Windows-1252 bytes", "caf\xE9 \x97 \x80", csWindows1252, "caf\xE9 \x97 \x80"},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9",
         csUtf8, "caf\xE9"},
        {"meta charset", "<meta charset=\"UTF-8\"><p>caf\xC3\xA9 \xE2\x80\x94 \xE2\x82\xAC", csUtf8,
         "<meta charset=\"UTF-8\"><p>caf\xE9 \x97 \x80"},
        {"http-equiv",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
         "charset=utf-8\">\xE2\x80\x9Cq\xE2\x80\x9D",
         csUtf8,
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\x93q\x94"},
        {"undeclared UTF-8", "na\xC3\xAFve", csUtf8, "na\xEFve"},
        {"declared Latin-1 is left alone", "<meta charset=iso-8859-1>\xC3\xA9", csWindows1252,
         "<meta charset=iso-8859-1>\xC3\xA9"},
        {"no Windows-1252 byte", "\xEF\xBB\xBF\xE2\x98\xBA \xF0\x9F\x98\x80.", csUtf8, "? ?."},
        {"a stray byte in UTF-8 is kept", "\xEF\xBB\xBF\xC3\xA9\xE9", csUtf8, "\xE9\xE9"},
        {"cut sequence at the end",
         "\xEF\xBB\xBF"
         "a\xE2\x80",
         csUtf8, "a\xE2\x80"},
        {"UTF-16 little-endian",
         std::string("\xFF\xFE"
                     "c\0\xE9\0\x14\x20",
                     8),
         csUtf16LE, "c\xE9\x97"},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0h\0i", 6), csUtf16BE, "hi"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectCharset(c.in), c.charset) << c.name;
        EXPECT_EQ(ToWindows1252(c.in), c.out) << c.name;
    }
}

TEST(HtCharset, ViewShowsUtf8PageWithoutItsMark) {
    THtTestHost host(400, 300);
    THtDocumentView view;
    view.SetHost(&host);
    view.Resize(400, 300);
    view.Load("\xEF\xBB\xBF<p>caf\xC3\xA9</p>", THtViewSettings());
    view.SelectAll();
    // The mark's three bytes would come first in this selection if loading kept them.
    EXPECT_EQ(view.SelText(), "caf\xE9");
}
