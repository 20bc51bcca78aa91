// URLs of a page's own files, resolved from where a style sheet lies.
#include <gtest/gtest.h>

#include "htmlview/urls.h"

namespace {

TEST(HtmlUrls, ResolvedFromTheSheetsFolder) {
    struct Case {
        const char *Base, *Url, *Want;
    } cases[] = {
        {"", "images/up.png", "images/up.png"},          // the page's own: as written
        {"main.css", "base.css", "base.css"},            // beside the page
        {"css/main.css", "base.css", "css/base.css"},    // beside the sheet
        {"css/main.css", "../img/bg.png", "img/bg.png"}, // up from the sheet
        {"css/main.css", "./x/../y.css", "css/y.css"},   // steps taken
        {"a/b/c.css", "../../../x.css", "../x.css"},     // above the first folder: kept
        {"main.css", "../x.css", "../x.css"},
        {"css\\main.css", "x.css", "css/x.css"}, // backslashes part folders too
        {"css/main.css", "x.png?v=2#top", "css/x.png?v=2#top"},
        {"css/main.css", "http://example.com/x.css", "http://example.com/x.css"},
        {"css/main.css", "/x.css", "/x.css"},
        {"css/main.css", "C:\\book\\x.css", "C:\\book\\x.css"},
        {"css/main.css", "#mark", "#mark"},
        {"css/main.css", "", ""},
        {"css/", "x.css", "css/x.css"},
        {"css/main.css", "sub/", "css/sub/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveUrl(c.Base, c.Url), c.Want) << c.Base << " + " << c.Url;
}

TEST(HtmlUrls, CssUrlsAreRead) {
    struct Case {
        const char* Text;
        bool Ok;
        const char* Url;
        size_t End;
    } cases[] = {
        {"url(a.png)", true, "a.png", 10},
        {"URL( \"b c.png\" ) repeat", true, "b c.png", 16},
        {"url('q\\'s.png')", true, "q's.png", 15},
        {"\"x.css\" screen", true, "x.css", 7},
        {"  'y.css'", true, "y.css", 9},
        {"url(a.png", false, "", 0},
        {"none", false, "", 0},
        {"url(a b)", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string url;
        size_t end = 0;
        EXPECT_EQ(ReadCssUrl(c.Text, url, &end), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(url, c.Url) << c.Text;
            EXPECT_EQ(end, c.End) << c.Text;
        }
    }
}

} // namespace
