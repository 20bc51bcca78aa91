// ResolveBookReference: a page's references as a browser reads them,
// against the names duoleaf-pack stores files of subfolders under; and the
// names of books packed flat, which resolve to exactly what they wrote.
#include "duoleaf/archive/bookrefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BookRefs, ResolvesAgainstThePagesFolder) {
    struct {
        const char* page;
        const char* reference;
        const char* resolved;
    } cases[] = {
        // Flat books: the reference as written.
        {"page1.htm", "pic.gif", "pic.gif"},
        {"page1.htm", "PAGE2.HTM", "PAGE2.HTM"},
        {"page1.htm", "", ""},
        // Windows paths, drives and schemes stay as written.
        {"sub/p.html", "c:\\build\\pics\\pic.gif", "c:\\build\\pics\\pic.gif"},
        {"sub/p.html", "pics\\pic.gif", "pics\\pic.gif"},
        {"sub/p.html", "mailto:a@b.example", "mailto:a@b.example"},
        // Folders.
        {"index.html", "images/up.png", "images/up.png"},
        {"sub/page.html", "../images/up.png", "images/up.png"},
        {"sub/page.html", "pic.png", "sub/pic.png"},
        {"a/b/c.html", "../../style.css", "style.css"},
        {"a/b/c.html", "./d/../e.png", "a/b/e.png"},
        {"a/b/c.html", "/top.html", "top.html"},
        {"a/b/c.html", "//x.png", "x.png"},
        {"sub/p.html", "a//b.png", "sub/a/b.png"},
        {"p.html", "../../x.png", "x.png"},
        {"p.html", "./x.png", "x.png"},
        {"sub/p.html", "..", ""},
        {"sub/p.html", "other/", "sub/other/"},
        // Queries go, escapes are decoded.
        {"p.html", "q.html?x=1&y=2", "q.html"},
        {"p.html", "a%20b.png", "a b.png"},
        {"p.html", "100%25.png", "100%.png"},
        {"p.html", "bad%zzescape%4", "bad%zzescape%4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveBookReference(c.page, c.reference), c.resolved)
            << c.page << " + " << c.reference;
}

TEST(BookRefs, TheWrittenNameComesSecondWhenItDiffers) {
    EXPECT_EQ(BookReferenceNames("sub/p.html", "x.png"),
              (std::vector<std::string>{"sub/x.png", "x.png"}));
    EXPECT_EQ(BookReferenceNames("p.html", "./x.png"),
              (std::vector<std::string>{"x.png", "./x.png"}));
    EXPECT_EQ(BookReferenceNames("p.html", "x.png"), std::vector<std::string>{"x.png"});
    EXPECT_EQ(BookReferenceNames("sub/p.html", "c:\\a\\x.png"),
              std::vector<std::string>{"c:\\a\\x.png"});
}

} // namespace
