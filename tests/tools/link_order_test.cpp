// PageReferences: links, pictures and stylesheets of a page in document
// order, through the HTML that real pages hold: quotes of both kinds and
// none, capitals, comments, scripts, character references.
#include "tools/duoleaf-pack/link_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs PageReferences over hand-written HTML and compares what it finds. Described turns each
// reference into one string, such as "link map.html", so a single vector comparison covers kind,
// target and order.
std::vector<std::string> Described(const std::string& html) {
    std::vector<std::string> r;
    for (const TPageReference& ref : PageReferences(html))
        r.push_back(std::string(ref.Kind == rkLink      ? "link "
                                : ref.Kind == rkPicture ? "picture "
                                                        : "style ") +
                    ref.Target);
    return r;
}

TEST(LinkOrder, ReferencesInDocumentOrder) {
    const std::string page =
        "<HTML><HEAD><LINK REL=\"stylesheet\" TYPE=\"text/css\" HREF=\"vg_basic.css\">"
        "<link rel=\"icon\" href=\"fav.ico\"><link rel='alternate stylesheet' href=alt.css>"
        "<script>document.write('<a href=\"no.html\">');</SCRIPT>"
        "<style>a { background: url(no.png) }</style></HEAD>"
        "<body><!-- <a href=\"commented.html\"> --><a name=top></a>"
        "<a class=nav href = \" manual.html#x \" >M</a><img alt=\">\" src='images/up.png'>"
        "<A HREF=a.html?x=1&amp;y=2>q</A><area shape=rect href=\"map.html\">"
        "<a href=\"caf&#233;.html\">e</a><a href=\"&#x41;.html\">A</a><img src=x.gif/>"
        "<a href=\"unclosed.html";
    // Absent are the icon, the script, the style's url, the comment, the anchor without href and
    // the unclosed tag. Spaces around a target are trimmed; &amp; and &#x41; are decoded, but
    // &#233;, beyond ASCII, stays as written. An unquoted value runs up to the >, so x.gif keeps
    // its slash.
    EXPECT_EQ(Described(page), (std::vector<std::string>{
                                   "style vg_basic.css", "style alt.css", "link manual.html#x",
                                   "picture images/up.png", "link a.html?x=1&y=2", "link map.html",
                                   "link caf&#233;.html", "link A.html", "picture x.gif/"}));
    // PageLinks leaves out the two stylesheets and two pictures among the nine.
    EXPECT_EQ(PageLinks(page).size(), 5u);
    EXPECT_TRUE(PageReferences("").empty());
    EXPECT_TRUE(PageReferences("<a href").empty());
    // A comment that is never closed hides the rest of the page.
    EXPECT_TRUE(PageReferences("<!-- <img src=a.png>").empty());
}

} // namespace
