// Features of generated API documentation pages, through the test host
// (16px text advances 8px a byte, lines 16px high): the later HTML
// elements, content-visibility, details.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/htmlview/laid_words.h"

namespace {

// A word's place; left < 0: the word is not shown.
struct Place {
    const char* word;
    int left, top;
};

struct Case {
    std::string html;
    std::vector<Place> places;
    bool quirks = false; // else the page has the standards doctype
};

void ExpectPlaces(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        THtDisplayList list = Lay((c.quirks ? "" : "<!DOCTYPE html>") + c.html);
        for (const Place& p : c.places) {
            const THtItem* it = Word(list, p.word);
            if (p.left < 0) {
                EXPECT_EQ(it, nullptr) << c.html << " / " << p.word;
                continue;
            }
            ASSERT_NE(it, nullptr) << c.html << " / " << p.word;
            EXPECT_EQ(it->Box.Left, p.left) << c.html << " / " << p.word;
            EXPECT_EQ(it->Box.Top, p.top) << c.html << " / " << p.word;
        }
    }
}

TEST(HtmlDocPages, LaterSectioningElementsAreBlocks) {
    ExpectPlaces({
        // header takes its padding as a block; section's paragraph keeps its
        // margins; figure is indented 40px with 1em above and below.
        {"<header style='padding-top:16px'>a</header><section><p>b</p></section>"
         "<figure>c</figure>e",
         {{"a", 8, 24}, {"b", 8, 56}, {"c", 48, 88}, {"e", 8, 120}}},
        // nav, article, aside, main and footer each start a line of their own.
        {"x<nav>a</nav><article>b</article><aside>c</aside><main>d</main><footer>e</footer>",
         {{"x", 8, 8}, {"a", 8, 24}, {"b", 8, 40}, {"c", 8, 56}, {"d", 8, 72}, {"e", 8, 88}}},
        // The hidden attribute hides any element.
        {"<p hidden>d</p><span hidden>f</span>e", {{"d", -1, 0}, {"f", -1, 0}, {"e", 8, 8}}},
    });
}

TEST(HtmlDocPages, ContentVisibilityBoxesContainTheirContents) {
    ExpectPlaces({
        // auto: laid out as a browser shows the block once it is on screen,
        // as high as its contents whatever its placeholder; their margins
        // stay inside it (it contains their layout).
        {"<section style='content-visibility:auto;contain-intrinsic-size:1px auto 500px'>"
         "<h1 style='margin:10px 0'>a</h1>b</section>c",
         {{"a", 8, 18}, {"b", 8, 60}, {"c", 8, 76}}},
        // Padding adds to the contents' height; the margin below the block
        // stays outside and collapses with the next.
        {"<div style='content-visibility:auto;contain-intrinsic-size:40px;padding:2px 0;"
         "margin-bottom:16px'>a</div><p>c</p>",
         {{"a", 8, 10}, {"c", 8, 44}}},
        {"<section style='content-visibility:auto'>a<br>b<br>c</section>d",
         {{"a", 8, 8}, {"c", 8, 40}, {"d", 8, 56}}},
        {"<section style='content-visibility:auto;contain-intrinsic-height:none'>a</section>d",
         {{"a", 8, 8}, {"d", 8, 24}}},
        // Hidden: the contents are not shown at all.
        {"<section style='content-visibility:hidden;contain-intrinsic-size:40px'>a</section>c",
         {{"a", -1, 0}, {"c", 8, 48}}},
        // Visible again: an ordinary block.
        {"<section style='content-visibility:auto;contain-intrinsic-size:40px;"
         "content-visibility:visible'>a</section>c",
         {{"a", 8, 8}, {"c", 8, 24}}},
    });
}

TEST(HtmlDocPages, DetailsShowTheirSummaryAfterTheMarker) {
    ExpectPlaces({
        // Closed: the summary alone, after the 17px disclosure marker (of a
        // 16px font); open: the rest too.
        {"<details><summary>a</summary>b<p>f</p></details>"
         "<details open><summary>c</summary>d</details>e",
         {{"a", 25, 8}, {"b", -1, 0}, {"f", -1, 0}, {"c", 25, 24}, {"d", 8, 40}, {"e", 8, 56}}},
        // The hidden contents' empty box keeps the summary's bottom margin
        // apart from the next one (8 + 16 below the line, not 16).
        {"<details><summary style='margin-bottom:8px'>a</summary>b</details>"
         "<p style='margin-top:16px'>c</p>",
         {{"a", 25, 8}, {"c", 8, 48}}},
        {"<details open><summary style='margin-bottom:8px'>a</summary></details>"
         "<p style='margin-top:16px'>c</p>",
         {{"a", 25, 8}, {"c", 8, 40}}},
        // Only the first summary takes the marker; the marker scales with the font.
        {"<details open><summary style='font-size:32px'>a</summary><summary>b</summary></details>",
         {{"a", 42, 8}, {"b", 8, 40}}},
    });
}

} // namespace

namespace {

TEST(HtmlDocPages, AbsoluteBoxesSitByTheirOffsetsInThePositionedBox) {
    ExpectPlaces({
        // Out of the flow, at the top right of the heading's padding box
        // (24px bold text: '#' is 13px wide); what follows takes no room for it.
        {"<h2 style='position:relative;padding-right:40px;margin:0'>a<span "
         "style='position:absolute;top:0;right:0'>#</span></h2>b",
         {{"a", 8, 8}, {"#", 379, 8}, {"b", 8, 32}}},
        // A box that holds only an absolute one is empty-wide: the inner one
        // (with its padding) ends at the same right edge.
        {"<div style='position:relative'>x<span style='position:absolute;top:0;right:0'><a "
         "style='position:absolute;top:0;right:0;padding:0 3px'>#</a></span></div>",
         {{"x", 8, 8}, {"#", 381, 8}}},
        // Left and bottom; a static box in between does not hold it.
        {"<div style='position:relative'>x<br>y<p style='margin:0'><span "
         "style='position:absolute;left:10px;bottom:0'>z</span></p></div>",
         {{"z", 18, 24}}},
        // Without a positioned box, the page holds it.
        {"x<span style='position:absolute;left:100px;top:50px'>z</span>", {{"z", 100, 50}}},
    });
}

} // namespace

namespace {

TEST(HtmlDocPages, InlineBoxesTakeTheirEdgesAcross) {
    ExpectPlaces({
        // Padding before and after the content; the space follows the box.
        {"x<a style='padding:1px 3px'>y</a> z", {{"x", 8, 8}, {"y", 19, 8}, {"z", 38, 8}}},
        // Margin, border and padding add up on each side.
        {"<span style='margin:0 5px;border:2px solid;padding:0 1px'>y</span>z",
         {{"y", 16, 8}, {"z", 32, 8}}},
        // An inline block as wide as its width.
        {"<span style='display:inline-block;width:30px'>y</span>z", {{"y", 8, 8}, {"z", 38, 8}}},
        // The padding goes to the next line with its word (46 letters fill
        // 368px of the 384).
        {std::string(46, 'w') + " <a style='padding-left:10px'>b</a>", {{"b", 18, 24}}},
    });
}

} // namespace

namespace {

TEST(HtmlDocPages, RulesAreAsHighAsTheirBordersAndPadding) {
    ExpectPlaces({
        // The sunken rule: 1px above and below, 8px margins.
        {"a<hr>b", {{"a", 8, 8}, {"b", 8, 42}}},
        // A bottom border alone: 1px high; with padding, more.
        {"a<hr style='border:none;border-bottom:1px solid;margin:0 0 16px'>b", {{"b", 8, 41}}},
        {"a<hr style='border:none;border-bottom:1px solid;padding-bottom:1px;margin:0'>b",
         {{"b", 8, 26}}},
        {"a<hr style='border:3px solid;margin:0'>b", {{"b", 8, 30}}},
    });
}

} // namespace

namespace {

TEST(HtmlDocPages, MarginsAddUpInFractionsOfAPixel) {
    const std::string p = "<p style='margin:0 0 10.4px'>";
    const std::string page = p + "a</p>" + p + "b</p>" + p + "c</p>d";
    ExpectPlaces({
        // 10.4px after each 16px line: b at 34.4, c at 60.8, d at 87.2.
        {page, {{"a", 8, 8}, {"b", 8, 34}, {"c", 8, 61}, {"d", 8, 87}}},
        // Collapsing takes the larger exact margin (10.6 over 10.4).
        {"<p style='margin:0 0 10.4px'>a</p><p style='margin:10.6px 0 0'>b</p>"
         "<p style='margin:10.6px 0 0'>c</p>",
         {{"b", 8, 35}, {"c", 8, 61}}},
        // Quirks-mode pages too.
        {page, {{"a", 8, 8}, {"b", 8, 34}, {"c", 8, 61}, {"d", 8, 87}}, true},
    });
}

} // namespace

namespace {

// The fills drawn inside a box.
int FillsIn(const THtDisplayList& list, const THtRect& r) {
    int n = 0;
    for (const auto& it : list.Items)
        n += it.Type == THtItem::ikFill && it.Box.Left >= r.Left && it.Box.Right <= r.Right &&
             it.Box.Top >= r.Top && it.Box.Bottom <= r.Bottom;
    return n;
}

TEST(HtmlDocPages, TheDisclosureMarkerIsDrawnBeforeTheSummary) {
    // 16px text: a triangle 6px high above the baseline (y 20), in the
    // 17px before the summary's text; a plain block has none there.
    const THtRect room{8, 8, 25, 20};
    for (const char* html : {"<!DOCTYPE html><details><summary>a</summary></details>",
                             "<!DOCTYPE html><details open><summary>a</summary></details>"})
        EXPECT_EQ(FillsIn(Lay(html), room), 6) << html;
    EXPECT_EQ(FillsIn(Lay("<!DOCTYPE html><div>a</div>"), room), 0);
}

} // namespace

namespace {

TEST(HtmlDocPages, LinesBreakAfterAHyphenInsideAWord) {
    // 40 letters and a space take 328 of the 384px; what follows has 56.
    const std::string fill = std::string(40, 'w') + " ";
    ExpectPlaces({
        // A word that fits stays one word.
        {"x aaaa-bbbb", {{"aaaa-bbbb", 24, 8}}},
        // One that does not breaks after its hyphen.
        {fill + "cccc-dddd", {{"cccc-", 336, 8}, {"dddd", 8, 24}}},
        {fill + "cc-dd-eeeeee", {{"cc-dd-", 336, 8}, {"eeeeee", 8, 24}}},
        // As Chromium breaks them: before a digit after a letter, after a
        // hyphen that starts the word, after each of two hyphens; but a
        // minus sign stays with its number.
        {fill + "cccc-1234", {{"cccc-", 336, 8}, {"1234", 8, 24}}},
        {fill + "-ccccdddd", {{"-", 336, 8}, {"ccccdddd", 8, 24}}},
        {fill + "cc--dddddd", {{"cc--", 336, 8}, {"dddddd", 8, 24}}},
        {fill + "-1234567", {{"-1234567", 8, 24}}},
    });
}

} // namespace

namespace {

TEST(HtmlDocPages, CellsTakeTheirOwnPaddingAndCollapsedBorders) {
    const std::string cell = "<td style='border:1px solid;padding:4px 6px'>";
    ExpectPlaces({
        // Collapsed: the 1px borders are shared between and round the cells;
        // a cell without rules keeps the 1px padding (d, in the middle of
        // its 24px row).
        {"<table style='border-collapse:collapse'><tr>" + cell + "a</td>" + cell +
             "b</td></tr><tr>" + cell + "c</td><td>d</td></tr></table>",
         {{"a", 15, 13}, {"b", 36, 13}, {"c", 15, 38}, {"d", 31, 38}}},
        // cellpadding pads every cell; a rule changes a side of one.
        {"<table cellpadding=5 cellspacing=0><tr><td>a</td><td style='padding-left:0'>b</td>"
         "</tr></table>",
         {{"a", 13, 13}, {"b", 26, 13}}},
    });
}

} // namespace
