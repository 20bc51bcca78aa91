// Tokenizer and tree builder: crafted pages against their expected trees.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "htmlview/dom.h"
#include "htmlview/plaintext.h"
#include "htmlview/tokenizer.h"

namespace {

// Crafted pages go through the tokenizer or the tree builder, and the result is compared with what
// is expected, often as a compact string. Tokens pulls a token stream until its end token, while
// Dump walks a finished tree by recursion. Several tests are tables of inputs and results, run by
// one loop that prints the failing input. The others probe size and depth caps, use across
// threads, collected titles and styles, and include comments.
std::string Dump(const THtNode& n) {
    // Quotes mark text, so the text "p" and an empty element p stay apart in the result. The text
    // itself is not escaped.
    if (n.Type == THtNode::nkText) return "\"" + n.Text + "\"";
    std::string s = n.Tag;
    for (const auto& a : n.Attrs)
        s += "[" + a.Name + "=" + a.Value + "]";
    // An element without children gets no brackets: a br dumps as br, and a p made by a lone
    // closing tag as p.
    if (!n.Children.empty()) {
        s += "(";
        for (size_t i = 0; i < n.Children.size(); ++i)
            s += (i ? " " : "") + Dump(*n.Children[i]);
        s += ")";
    }
    return s;
}

std::string Tokens(const std::string& in) {
    THtTokenizer t(in);
    std::string out;
    // The end token stops the loop before the switch sees it, so it leaves no mark in the result.
    for (THtToken k = t.Next(); k.Type != THtToken::End; k = t.Next()) {
        switch (k.Type) {
        case THtToken::Text:
            out += "T:" + k.Data;
            break;
        case THtToken::StartTag:
            out += "S:" + k.Name;
            // An attribute without a value prints like one with an empty value: noshade becomes
            // [noshade=].
            for (const auto& a : k.Attrs)
                out += "[" + a.Name + "=" + a.Value + "]";
            if (k.SelfClosing) out += "/";
            break;
        case THtToken::EndTag:
            out += "E:" + k.Name;
            break;
        // Comment data is printed untrimmed, so the blanks just inside the comment marks count in
        // the comparison.
        case THtToken::Comment:
            out += "C:" + k.Data;
            break;
        // Only the presence of a doctype is printed; its identifiers are tested further down
        // through the document mode.
        case THtToken::Doctype:
            out += "D";
            break;
        case THtToken::End:
            break;
        }
        // The bar ends each token, which shows where text was split: "1 < 2 and 3<4" must give the
        // three text tokens "1 ", "< 2 and 3" and "<4".
        out += "|";
    }
    return out;
}

// Expected text is in single bytes of Windows-1252: &#8364; becomes 0x80, and &#9731;, which has
// no place there, becomes a question mark. Of two attributes with the same name the first wins.
// The literal after \xA9 is split because a hex escape would otherwise swallow the digits of 2000.
TEST(HtmlTokenizer, Table) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a<B>b</b>", "T:a|S:b|T:b|E:b|"},
        {"<img src=x.gif width=10 ALT='a b'>", "S:img[src=x.gif][width=10][alt=a b]|"},
        {"<a href=\"x&amp;y\" href=z>", "S:a[href=x&y]|"},
        {"<br/><hr noshade />", "S:br/|S:hr[noshade=]/|"},
        {"1 < 2 and 3<4", "T:1 |T:< 2 and 3|T:<4|"},
        {"<!DOCTYPE html><!-- x -- y -->z", "D|C: x -- y |T:z|"},
        {"<!-- never closed", "C: never closed|"},
        {"<script>if (a<b) x='</p>';</script>t", "S:script|T:if (a<b) x='</p>';|E:script|T:t|"},
        {"<STYLE>p{}</Style>", "S:style|T:p{}|E:style|"},
        {"<title>A&amp;B</title>", "S:title|T:A&B|E:title|"},
        {"&lt;&gt;&amp;&quot;&nbsp;&copy;&eacute;", "T:<>&\"\xA0\xA9\xE9|"},
        {"&#233;&#xE9;&#8364;&#8220;&euro;&hellip;&#9731;", "T:\xE9\xE9\x80\x93\x80\x85?|"},
        {"&copy2000 &bogus; &amp &#; &", "T:\xA9"
                                         "2000 &bogus; & &#; &|"},
        {"&#150;&#x2014;", "T:\x96\x97|"},
        {"<p class=a id=b>", "S:p[class=a][id=b]|"},
        {"<a\nhref = 'u'\n>", "S:a[href=u]|"},
        {"<div unterminated=\"abc", "S:div[unterminated=abc]|"},
        {"</>x<?xml v?>y", "C:|T:x|C:|T:y|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.in), c.out) << c.in;
}

TEST(HtmlTokenizer, CapsNamesAndValues) {
    std::string longName(1000, 'x');
    std::string longValue(100000, 'v');
    // One overlong word serves as both tag name and attribute name. What is too long must be cut
    // to the cap, not dropped, so the tag and its attribute still arrive.
    THtTokenizer t("<" + longName + " " + longName + "=" + longValue + ">");
    THtToken k = t.Next();
    EXPECT_EQ(k.Type, THtToken::StartTag);
    EXPECT_EQ(k.Name.size(), htMaxNameLength);
    // This has to be an ASSERT, since the next line indexes the first attribute.
    ASSERT_EQ(k.Attrs.size(), 1u);
    EXPECT_EQ(k.Attrs[0].Value.size(), htMaxAttrValueLength);
    std::string many = "<p";
    // The names a0 to a499 all differ; repeated names would be dropped as duplicates and the count
    // would never reach the cap.
    for (int i = 0; i < 500; ++i)
        many += " a" + std::to_string(i) + "=1";
    THtTokenizer t2(many + ">");
    EXPECT_EQ(t2.Next().Attrs.size(), htMaxAttrCount);
}

// Closing b in "<b><i>x</b>y</i>z" also ends the i inside it, so the builder opens a second i for
// y: b(i("x")) i("y") "z". Text placed directly in a table moves in front of it, as "x" does in
// "<table>x<tr>".
TEST(HtmlTree, Table) {
    struct Case {
        const char* in;
        // Only the tree from body down is compared. A title or style written in the head is
        // expected there too, ahead of the page's text.
        const char* body;
    } cases[] = {
        {"<html><body bgcolor=red>x</body></html>", "body[bgcolor=red](\"x\")"},
        {"<p>a<p>b", "body(p(\"a\") p(\"b\"))"},
        {"<p>a<div>b</div>c", "body(p(\"a\") div(\"b\") \"c\")"},
        {"<ul><li>a<li>b</ul>", "body(ul(li(\"a\") li(\"b\")))"},
        {"<dl><dt>a<dd>b<dt>c</dl>", "body(dl(dt(\"a\") dd(\"b\") dt(\"c\")))"},
        {"<b><i>x</b>y</i>z", "body(b(i(\"x\")) i(\"y\") \"z\")"},
        {"<p><font size=2>a<p>b</font>c",
         "body(p(font[size=2](\"a\")) p(font[size=2](\"b\") \"c\"))"},
        {"<p><b>a</p>b</b>c", "body(p(b(\"a\")) b(\"b\") \"c\")"},
        {"<p><b>a<p></b>c", "body(p(b(\"a\")) p(\"c\"))"},
        {"<b>a<table><tr><td>c</table>", "body(b(\"a\" table(tr(td(\"c\")))))"},
        {"</b>x</p>", "body(\"x\" p)"},
        {"<table><td>a<td>b<tr><td>c</table>",
         "body(table(tr(td(\"a\") td(\"b\")) tr(td(\"c\"))))"},
        {"<table><tr><td>a</tr>b</table>", "body(\"b\" table(tr(td(\"a\"))))"},
        {"<table>x<tr><td>1</td></tr></table>", "body(\"x\" table(tr(td(\"1\"))))"},
        {"<table><tbody><tr><td>1</table>", "body(table(tbody(tr(td(\"1\")))))"},
        {"<table><tr><td><table><tr><td>in</table>out</td></table>",
         "body(table(tr(td(table(tr(td(\"in\"))) \"out\"))))"},
        {"<p>a<table><tr><td>b</table>", "body(p(\"a\") table(tr(td(\"b\"))))"},
        {"<td>stray</td>", "body(\"stray\")"},
        {"<a href=1>a<a href=2>b</a>", "body(a[href=1](\"a\") a[href=2](\"b\"))"},
        {"<head><title>T</title><style>p{}</style></head>x",
         "body(title(\"T\") style(\"p{}\") \"x\")"},
        {"x<br>y</br>z", "body(\"x\" br \"y\" br \"z\")"},
        {"<font size=2><p>a</font>b", "body(font[size=2](p(\"a\")) \"b\")"},
        {"<td><p>x</td>", "body(p(\"x\"))"},
        // A closing slash on an element with content opens it all the same.
        {"<div/>a</div>b", "body(div(\"a\") \"b\")"},
        {"<p/>a<p/>b", "body(p(\"a\") p(\"b\"))"},
        {"<a name='top'/>x<a href=y>z</a>", "body(a[name=top](\"x\") a[href=y](\"z\"))"},
        {"<a name=x/>y", "body(a[name=x/](\"y\"))"},
        {"<b/>bold</b> plain", "body(b(\"bold\") \" plain\")"},
        {"<table><tr><td/>1<td/>2</table>", "body(table(tr(td(\"1\") td(\"2\"))))"},
        {"a<br/>b<img src=x />c<hr/>", "body(\"a\" br \"b\" img[src=x] \"c\" hr)"},
        // Scripts and styles written so stay empty: the page after them
        // shows. (An unquoted value takes the slash: "x/" below.)
        {"<script src=\"x.js\" />shown<style/>too",
         "body(script[src=x.js] \"shown\" style \"too\")"},
        // Tags the builder has no id for close by name, and near names
        // of known ones are not taken for them.
        {"<foo><b>a</foo>b", "body(foo(b(\"a\")) b(\"b\"))"},
        {"<blockquotes>x<p>y</blockquote>z</blockquotes>w",
         "body(blockquotes(\"x\" p(\"y\" \"z\")) \"w\")"},
        {"<table><foo>x</foo><tr><td>1</table>", "body(foo(\"x\") table(tr(td(\"1\"))))"},
        {"<font><foo>a</font>b</foo>c", "body(font(foo(\"a\")) \"b\" \"c\")"},
        {"<x-y>a<p>b</x-y>c", "body(x-y(\"a\" p(\"b\")) \"c\")"},
        {"<P>a<TABLE><TR><TD>b</TABLE>", "body(p(\"a\") table(tr(td(\"b\"))))"},
        // Headings left open or closed by another level's tag end there.
        {"<h2>Title<h3>Sub</h3><p>Body", "body(h2(\"Title\") h3(\"Sub\") p(\"Body\"))"},
        {"<h2>Second</h3><p>x", "body(h2(\"Second\") p(\"x\"))"},
        {"<h1><b>T</h1>u", "body(h1(b(\"T\")) b(\"u\"))"},
        // A link cut by a block goes on in the next.
        {"<p><a href=x>link<p>more</a>plain",
         "body(p(a[href=x](\"link\")) p(a[href=x](\"more\") \"plain\"))"},
    };
    for (const auto& c : cases) {
        // The empty second argument means no include handler.
        THtDocument d = BuildDocument(c.in, {});
        EXPECT_EQ(Dump(*d.Body), c.body) << c.in;
    }
}

TEST(HtmlTree, TagIds) {
    // The lookup takes whole lower-case names: "P", "ab" and "blockquotes" must not match p, a or
    // blockquote.
    struct Case {
        const char* name;
        THtTagId id;
    } cases[] = {
        {"a", tgA},
        {"blockquote", tgBlockquote},
        {"h1", tgH1},
        {"h6", tgH6},
        {"plaintext", tgPlaintext},
        {"xmp", tgXmp},
        {"span", tgSpan},
        {"td", tgTd},
        {"h7", tgUnknown},
        {"P", tgUnknown},
        {"", tgUnknown},
        {"blockquotes", tgUnknown},
        {"ab", tgUnknown},
        {"x-y", tgUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TagIdOf(c.name), c.id) << c.name;
    // Every element of a built tree carries the id of its name, also the
    // elements the builder makes itself (html, head, body, the implied
    // row) and formatting it opens again (the second b).
    THtDocument d = BuildDocument("<p><b>x<p>y<table><td>z</table><foo>w</foo>", {});
    // The stack holds plain pointers into a tree that d owns, so d must outlive the walk. The
    // order of visits does not matter.
    std::vector<const THtNode*> todo = {d.Root.get()};
    int elements = 0;
    while (!todo.empty()) {
        const THtNode* n = todo.back();
        todo.pop_back();
        if (n->Type == THtNode::nkText) {
            EXPECT_EQ(n->TagId, tgUnknown);
            continue;
        }
        ++elements;
        EXPECT_EQ(n->TagId, TagIdOf(n->Tag)) << n->Tag;
        // Is must answer false for tgUnknown even on an element that carries that id, as foo does;
        // otherwise two unrelated unknown tags would seem to be the same.
        EXPECT_EQ(n->Is(n->TagId), n->TagId != tgUnknown);
        for (const auto& c : n->Children)
            todo.push_back(c.get());
    }
    // The count proves that the walk reached the whole tree, as the checks inside the loop would
    // also pass if it visited nothing.
    EXPECT_EQ(elements, 11); // html head body p b p b table tr td foo
}

// Trees are built on one thread and freed on another, and outlive the
// thread that built them.
TEST(HtmlTree, TreesMoveBetweenThreads) {
    std::string page;
    for (int i = 0; i < 300; ++i)
        page += "<p><b>word " + std::to_string(i) + "</b> text";
    // The temporary document lives until the end of this statement, so its Body can still be read
    // by Dump.
    const std::string expected = Dump(*BuildDocument(page, {}).Body);
    // The documents exist before the thread starts, which then only assigns to them and never
    // resizes the vector.
    std::vector<THtDocument> built(4);
    std::thread maker([&] {
        for (auto& d : built)
            d = BuildDocument(page, {});
    });
    // Joining before the trees are read makes the other thread's writes visible here, so no lock
    // is needed.
    maker.join();
    for (const auto& d : built)
        EXPECT_EQ(Dump(*d.Body), expected);
    // This tree is built while the others are alive and dumped after another thread has freed
    // them, so it would show damage if freeing them touched its nodes.
    THtDocument kept = BuildDocument(page, {});
    std::thread freer([&] { built.clear(); });
    freer.join();
    EXPECT_EQ(Dump(*kept.Body), expected);
}

// The doctype chooses the document mode as browsers choose it; one after
// the page's content counts for nothing.
TEST(HtmlTree, DoctypeChoosesTheMode) {
    // The same HTML 4.01 Transitional identifier gives quirks mode alone and limited quirks with a
    // system identifier, while 4.0 Transitional stays in quirks mode even with one. Letter case
    // does not matter, and blanks and comments may come before the doctype.
    struct Case {
        const char* Page;
        THtMode Mode;
    } cases[] = {
        {"<p>x", hmQuirks},
        {"<!DOCTYPE html><p>x", hmStandards},
        {"<!doctype HTML>", hmStandards},
        {"  <!-- c --> <!DOCTYPE html>", hmStandards},
        {"<p>x<!DOCTYPE html>", hmQuirks},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
         "\"http://www.w3.org/TR/html4/strict.dtd\">",
         hmStandards},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", hmQuirks},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
         "\"http://www.w3.org/TR/html4/loose.dtd\">",
         hmLimitedQuirks},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
         hmLimitedQuirks},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
         hmStandards},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">", hmQuirks},
        {"<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">", hmQuirks},
        {"<!DOCTYPE html SYSTEM \"about:legacy-compat\">", hmStandards},
        {"<!DOCTYPE svg>", hmQuirks},
        {"<!DOCTYPE html PUBLIC>", hmQuirks},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" \"x\">", hmQuirks},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildDocument(c.Page, {}).Mode, c.Mode) << c.Page;
}

TEST(HtmlTree, TitleAndStyleSheetsAreCollected) {
    THtDocument d =
        BuildDocument("<title>My &amp; Book</title><style>a{}</style><p><style>b{}</style>", {});
    EXPECT_EQ(d.Title, "My & Book");
    // Both sheets are collected, in page order, though the second stands inside a paragraph. The
    // ASSERT protects the index below.
    ASSERT_EQ(d.StyleSheets.size(), 2u);
    EXPECT_EQ(d.StyleSheets[1].Text, "b{}");
}

TEST(HtmlTree, NestingDepthIsCapped) {
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<div>";
    deep += "x";
    THtDocument d = BuildDocument(deep, {});
    int depth = 0;
    const THtNode* n = d.Body;
    // Each div has the next as its first child, so following first children counts the levels
    // until the text or an empty element ends the walk.
    while (!n->Children.empty() && n->Children[0]->Type == THtNode::nkElement) {
        n = n->Children[0].get();
        ++depth;
    }
    EXPECT_LE(depth, htMaxDepth);
    // The lower bound shows that nesting is cut near the cap and not far sooner. It leaves some
    // slack for levels above the divs: with a cap of 200, depths from 196 to 200 would pass.
    EXPECT_GT(depth, htMaxDepth - 5);
}

TEST(HtmlTree, IncludeCommentsReadTheReturnedTextInPlace) {
    std::vector<std::string> seen;
    // Each call is recorded as its keyword followed by name=value pairs, so an empty value still
    // leaves "x=" in the record.
    THtIncludeFn inc = [&](const std::string& kw,
                           const std::vector<std::pair<std::string, std::string>>& p) {
        std::string s = kw;
        for (const auto& [n, v] : p)
            s.append(" ").append(n).append("=").append(v);
        seen.push_back(s);
        if (kw == "owner") return std::string("<b>Ann</b>");
        if (kw == "loop") return std::string("<!--#loop-->"); // includes itself
        return std::string();
    };
    // Only owner and date may reach the handler. A blank before the #, a # with no keyword, and
    // the name page2 all make ordinary comments. The comments between " on " and "." leave two
    // separate text nodes.
    THtDocument d = BuildDocument("<p>by <!--#owner--> on <!--#date fmt=\"d-m\" x=\"\"-->"
                                  "<!-- #notone --><!--#-->.<!--#page2-->",
                                  inc);
    EXPECT_EQ(Dump(*d.Body), "body(p(\"by \" b(\"Ann\") \" on \" \".\"))");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "owner");
    EXPECT_EQ(seen[1], "date fmt=d-m x=");
    // A self-including text stops at the cap on includes.
    seen.clear();
    THtDocument loop = BuildDocument("<!--#loop-->end", inc);
    // Each answer holds one more include, so the handler runs exactly as often as the cap allows.
    // The text after the comment must still be read.
    EXPECT_EQ(seen.size(), static_cast<size_t>(htMaxIncludes));
    EXPECT_EQ(Dump(*loop.Body), "body(\"end\")");
}

TEST(HtmlTree, PlainTextIsToldFromHtml) {
    // Unknown tags such as <bold> and tags never closed do not count as markup. One <p> or <b>
    // among several lines of prose is still plain text, but a <title> there, or a <br> on each
    // line, makes it HTML.
    struct Case {
        const char* text;
        bool plain;
    } cases[] = {
        {"Chapter 1\r\n\r\nIt was a dark night; a < b.", true},
        {"x <= y and <3", true},
        {"<html><body>x", false},
        {"intro<P>para", false},
        {"<!-- c -->text", false},
        {"see <b>this</b>", false},
        {"<bold> is no tag", true},
        {"<bgsound src=a.wav>", false},
        {"if a<b then\r\nc", true},
        {"a <b then <i>x</i>", false},
        {"  <p>A page without its head", false},
        {"HOW TO\nLine one: start each paragraph with <p>.\nLine two stays.\n    Line three.",
         true},
        {"Notes\n\n13 March. Some characters: <b>not bold</b> & ampersand.\n\nMore.\nEnd.", true},
        {"Notes\n\nThe end.\n<title>x</title>", false},
        {"one<br>\ntwo<br>\nthree<br>\n", false},
        {"a dangling <b", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksLikePlainText(c.text), c.plain) << c.text;
    // The ampersand must not be escaped after the angle brackets, or "<" would end up as
    // "&amp;lt;".
    EXPECT_EQ(
        PlainTextToHtml("a<b>&"),
        "<html><body><pre style=\"white-space:pre-wrap\">a&lt;b&gt;&amp;</pre></body></html>");
}

} // namespace
