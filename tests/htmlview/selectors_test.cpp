// Selectors: which elements a selector picks, read and matched as
// browsers read and match them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htmlview/dom.h"
#include "htmlview/selectors.h"
#include "htmlview/style.h"

namespace {

// Reads selector lists, matches them against a small page and compares the picked ids, the
// specificities and the matcher's rules with expected values. Picked parses a list, sets the
// sibling indexes on the tree, gathers the elements with an id and tries the chains on them. The
// last test walks a whole tree and holds the matcher's answers against SelectorMatches run over
// the full rule list.
void Collect(const THtNode& n, std::vector<const THtNode*>& out) {
    if (n.Type == THtNode::nkElement && n.Attr("id")) out.push_back(&n);
    for (const auto& c : n.Children)
        Collect(*c, out);
}

// The ids of the elements a selector picks, in document order.
std::string Picked(THtDocument& doc, const std::string& selector, bool quirks = false,
                   const std::function<bool(const std::string&)>& visited = {}) {
    std::vector<std::vector<THtSimpleSelector>> chains;
    std::vector<int> specs;
    // A list that cannot be read gives this marker, so that it differs from a list that is read
    // well and picks nothing, which gives "".
    if (!ParseSelectorList(selector, chains, specs)) return "(dropped)";
    SetSiblingIndexes(*doc.Root);
    std::vector<const THtNode*> elements;
    Collect(*doc.Root, elements);
    std::string out;
    THtMatchContext cx{visited, quirks};
    for (const THtNode* n : elements) {
        // One matching chain is enough, so an element that several chains match is named once. The
        // elements drive the outer loop, so ":is(ul, b)" gives "b1 u", not the selector's order.
        bool any = false;
        for (const auto& chain : chains)
            any = any || SelectorMatches(chain, *n, cx);
        if (any) out += (out.empty() ? "" : " ") + *n->Attr("id");
    }
    return out;
}

const char* const kPage =
    "<div id=d class='box Note'>"
    "<p id=p1 class=first lang=en-GB title='a b'>x</p>"
    "<p id=p2 data-x=abc>y<b id=b1>z</b></p>"
    "<ul id=u><li id=l1><li id=l2 class=box><li id=l3></ul>"
    "<a id=a1 href=seen.htm>s</a><a id=a2 href=new.htm>n</a><a id=a3 name=n>m</a>"
    "<span id=e></span>"
    "</div>";

// In "-n+2" n = 0 and n = 1 give 2 and 1, so the first two items are picked. "p1 + p" asks for a
// tag named p1, not an id, and picks nothing. "[lang|=en]" takes en-GB since a hyphen follows the
// en.
TEST(HtmlSelectors, PickTheElementsABrowserPicks) {
    THtDocument doc = BuildDocument(kPage, {});
    struct Case {
        const char *Selector, *Want;
    } cases[] = {
        {"p", "p1 p2"},
        {"div > p", "p1 p2"},
        {"body > p", ""},
        {"div b", "b1"},
        {"div > b", ""},
        {"p + p", "p2"},
        {"p + ul", "u"},
        {"p1 + p", ""},
        {"#p1 ~ a", "a1 a2 a3"},
        {"#p1 ~ #p1", ""},
        {"[data-x]", "p2"},
        {"[data-x=abc]", "p2"},
        {"[data-x^=ab]", "p2"},
        {"[data-x$=bc]", "p2"},
        {"[data-x*=b]", "p2"},
        {"[data-x=ABC]", ""},
        {"[data-x=ABC i]", "p2"},
        {"[title~=b]", "p1"},
        {"[lang|=en]", "p1"},
        {"[lang|=e]", ""},
        {"a[href]", "a1 a2"},
        {"li:first-child", "l1"},
        {"li:last-child", "l3"},
        {"li:nth-child(2)", "l2"},
        {"li:nth-child(odd)", "l1 l3"},
        {"li:nth-child(-n+2)", "l1 l2"},
        {"li:nth-last-child(1)", "l3"},
        {"p:first-of-type", "p1"},
        {"p:last-of-type", "p2"},
        {"b:only-child", "b1"},
        {"span:empty", "e"},
        {"li:empty", "l1 l2 l3"},
        {":root", ""}, // html has no id
        {"li:not(.box)", "l1 l3"},
        {"p:not(:first-child)", "p2"},
        {":is(ul, b)", "b1 u"},
        {".box", "d l2"},
        {".note", ""},
        {"div.box.Note > ul > li.box", "l2"},
        {"a:link", "a2"},
        {"a:visited", "a1"},
        {"a:any-link", "a1 a2"},
        {"p:hover, b", "b1"}, // never hovered: the rest of the list holds
        {"p::before, b", "b1"},
        {"p:frobnicate, b", "(dropped)"}, // unknown: the whole rule goes
        {"p[, b", "(dropped)"},
        {"p >", "(dropped)"},
        {"> p", "(dropped)"},
        {"p ::-moz-selection, b", "(dropped)"},
        {"*", "d p1 p2 b1 u l1 l2 l3 a1 a2 a3 e"},
    };
    auto visited = [](const std::string& href) { return href == "seen.htm"; };
    for (const Case& c : cases)
        EXPECT_EQ(Picked(doc, c.Selector, false, visited), c.Want) << c.Selector;
    // In quirks mode classes and ids match without regard to case.
    EXPECT_EQ(Picked(doc, ".note", true), "d");
    EXPECT_EQ(Picked(doc, "#P1", true), "p1");
    EXPECT_EQ(Picked(doc, "#P1", false), "");
}

// An id counts 100, a class, attribute or pseudo-class 10, a tag 1, combinators nothing: "#x p" is
// 100 + 1. :not and :is count as their most specific argument, :where as nothing, which leaves 1
// for ":where(#x) p".
TEST(HtmlSelectors, Specificity) {
    struct Case {
        const char* Selector;
        int Want;
    } cases[] = {{"p", 1},          {"p.a", 11},         {"#x p", 101},
                 {"a:link", 11},    {"[href] b", 11},    {"ul > li + li", 3},
                 {":not(#x)", 100}, {":where(#x) p", 1}, {":is(#x, p)", 100},
                 {"*", 0}};
    for (const Case& c : cases) {
        std::vector<std::vector<THtSimpleSelector>> chains;
        std::vector<int> specs;
        ASSERT_TRUE(ParseSelectorList(c.Selector, chains, specs)) << c.Selector;
        ASSERT_EQ(specs.size(), 1u) << c.Selector;
        EXPECT_EQ(specs[0], c.Want) << c.Selector;
    }
}

// The matcher files rules by their subjects and passes over those whose
// ancestors the path lacks: on a page with many rules it gives each
// element just the rules a plain match of every rule gives.
TEST(HtmlSelectors, MatcherGivesTheRulesAPlainMatchGives) {
    std::string sheet = "p, div p, .box p, #d > p, ul li, li + li, p ~ a, a:link, [data-x], *,"
                        "div ul > li.box, span:empty, li:nth-child(2n), .missing p, table td, b"
                        "{color:red}";
    std::vector<THtRule> rules;
    ParseStyleSheet(sheet, rules);
    ASSERT_EQ(rules.size(), 16u);
    // The page twice in a row puts two equal subtrees side by side, so a path entry left over from
    // the first could show in the second.
    THtDocument doc = BuildDocument(std::string(kPage) + kPage, {});
    SetSiblingIndexes(*doc.Root);
    THtMatchContext cx;
    THtRuleMatcher matcher(rules, cx);
    std::function<void(const THtNode&)> walk = [&](const THtNode& n) {
        std::vector<const THtRule*> got = matcher.Matching(n);
        std::vector<int> want, have;
        for (const THtRule& r : rules)
            if (SelectorMatches(r.Chain, n, cx)) want.push_back(r.Order);
        for (const THtRule* r : got)
            have.push_back(r->Order);
        // The matcher's list is compared by content, not by order; want already follows the order
        // of the rule list.
        std::sort(have.begin(), have.end());
        EXPECT_EQ(have, want) << "<" << n.Tag << " id=" << (n.Attr("id") ? *n.Attr("id") : "");
        // The element joins the path only after its own rules were asked for, since it is an
        // ancestor of its children but not of itself. Ascend takes it off again, once for each
        // Descend.
        matcher.Descend(n);
        for (const auto& c : n.Children)
            if (c->Type == THtNode::nkElement) walk(*c);
        matcher.Ascend();
    };
    walk(*doc.Root);
}

} // namespace
