#include "base/weblink.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TLinkCase {
    const char* link;
    bool safe;
};

// Addresses a book may hand to the shell, and what was tried to make the
// shell start a program or open a local file instead.
const TLinkCase kLinks[] = {
    {"http://www.example.com/", true},
    {"http://www.example.com", true},
    {"HTTP://WWW.EXAMPLE.COM/A/B.HTML?Q=1&R=2#TOP", true},
    {"https://example.org:8443/path/page.htm", true},
    {"http://127.0.0.1/", true},
    {"http://[::1]:8080/x", true},
    {"http://example.com/%5c..%5cwin.ini", true},
    {"http://host_name.example./a", true},
    {"mailto:author@example.com", true},
    {"MAILTO:a@example.com,b@example.org?subject=Hello%20there", true},
    {"mailto:", false},
    {"mailto:?subject=x", false},
    {"mailto:nobody", false},
    {"mailto:a@b@c.example", false},
    {"mailto:..\\..\\windows\\notepad.exe@x.example", false},
    {"http:..\\..\\..\\windows\\system32\\notepad.exe", false},
    {"http:notepad.exe", false},
    {"http:/notepad.exe", false},
    {"http://", false},
    {"http:///etc/passwd", false},
    {"http://example.com\\..\\notepad.exe", false},
    {"http://user:password@example.com/", false},
    {"http://example.com:0/", false},
    {"http://example.com:99999/", false},
    {"http://example.com:/", false},
    {"http://-bad-.example/", false},
    {"http://exa mple.com/", false},
    {"http://example.com/a b", false},
    {"http://example.com/\"&calc", false},
    {"http://example.com/|calc", false},
    {"http://example.com/\t", false},
    {"http://C:/windows/notepad.exe", false},
    {"http://[::1/", false},
    {"C:\\windows\\system32\\notepad.exe", false},
    {"notepad.exe", false},
    {"calc", false},
    {"readme.txt", false},
    {"..\\..\\boot.ini", false},
    {"file:///C:/windows/notepad.exe", false},
    {"file://server/share/x.exe", false},
    {"\\\\server\\share\\x.exe", false},
    {"\\\\?\\C:\\windows\\notepad.exe", false},
    {"javascript:alert(1)", false},
    {"ftp://example.com/", false},
    {"shell:startup", false},
    {"ms-settings:", false},
    {"", false},
};

TEST(WebLink, OnlyWellFormedWebAndMailAddressesAreSafe) {
    for (const auto& c : kLinks)
        EXPECT_EQ(IsSafeWebLink(c.link), c.safe) << c.link;
}

TEST(WebLink, VeryLongAddressesAreRefused) {
    std::string atLimit = "http://example.com/";
    atLimit.resize(MaxWebLinkLength, 'a');
    EXPECT_TRUE(IsSafeWebLink(atLimit));
    EXPECT_FALSE(IsSafeWebLink(atLimit + "a"));
    EXPECT_FALSE(IsSafeWebLink("http://" + std::string(300, 'a') + ".example/"));
}

TEST(WebLink, TheKindIsTheSchemeAlone) {
    EXPECT_TRUE(IsWebOrMailLink("http:..\\notepad.exe"));
    EXPECT_TRUE(IsWebOrMailLink("HTTPS://x"));
    EXPECT_TRUE(IsWebOrMailLink("mailto:"));
    EXPECT_FALSE(IsWebOrMailLink("page2.htm"));
    EXPECT_FALSE(IsWebOrMailLink("httpx://x"));
    EXPECT_FALSE(IsWebOrMailLink("#anchor"));
}

} // namespace
