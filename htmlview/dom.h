// The document tree and the tolerant tree builder.
//
// The builder always yields html > (head, body); the attributes of every
// <html>, <head> and <body> tag merge into those nodes. It closes what the
// era's pages leave open (p, li, dt/dd, table rows and cells, options),
// ignores end tags with no open element, keeps text that stands inside a
// table outside a cell in front of the table (as browsers do), and caps the
// nesting depth: past htMaxDepth elements open, new elements become
// siblings instead of children. A closing slash ("<div/>") is read as
// browsers read it: an open tag, except on void elements and on scripts,
// styles and the like, which stay empty. Include comments <!--#keyword a="b"--> are
// handed to a callback whose text is read in the comment's place.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "htmlview/tokenizer.h"

constexpr int htMaxDepth = 200;
// Total bytes that include comments may insert into one document, and how
// many of them are answered (a text may include itself).
constexpr size_t htMaxIncludeBytes = 4u << 20;
constexpr int htMaxIncludes = 1000;

// The elements the builder, the styles and the layout treat apart, as small
// ids: one table lookup per tag read, then switches instead of string
// compares. Tags not listed get tgUnknown and are told apart by name.
#define HT_TAG_LIST(X)                                                                              \
    X(A, a) X(Abbr, abbr) X(Acronym, acronym) X(Address, address) X(Applet, applet) X(Area, area)    \
    X(B, b) X(Base, base) X(Basefont, basefont) X(Bdo, bdo) X(Bgsound, bgsound) X(Big, big)          \
    X(Blink, blink) X(Blockquote, blockquote) X(Body, body) X(Br, br) X(Button, button)             \
    X(Caption, caption) X(Center, center) X(Cite, cite) X(Code, code) X(Col, col)                    \
    X(Colgroup, colgroup) X(Dd, dd) X(Del, del) X(Dfn, dfn) X(Dir, dir) X(Div, div) X(Dl, dl)        \
    X(Dt, dt) X(Em, em) X(Embed, embed) X(Fieldset, fieldset) X(Font, font) X(Form, form)            \
    X(Frame, frame) X(Frameset, frameset) X(H1, h1) X(H2, h2) X(H3, h3) X(H4, h4) X(H5, h5)          \
    X(H6, h6) X(Head, head) X(Hr, hr) X(Html, html) X(I, i) X(Iframe, iframe) X(Img, img)            \
    X(Input, input) X(Ins, ins) X(Isindex, isindex) X(Kbd, kbd) X(Keygen, keygen) X(Label, label)    \
    X(Li, li) X(Link, link) X(Listing, listing) X(Map, map) X(Marquee, marquee) X(Menu, menu)        \
    X(Meta, meta) X(Multicol, multicol) X(Nobr, nobr) X(Noembed, noembed) X(Noframes, noframes)      \
    X(Noscript, noscript) X(Object, object) X(Ol, ol) X(Option, option) X(P, p) X(Param, param)      \
    X(Plaintext, plaintext) X(Pre, pre) X(Q, q) X(S, s) X(Samp, samp) X(Script, script)              \
    X(Select, select) X(Small, small) X(Source, source) X(Spacer, spacer) X(Span, span)              \
    X(Strike, strike) X(Strong, strong) X(Style, style) X(Sub, sub) X(Sup, sup) X(Table, table)      \
    X(Tbody, tbody) X(Td, td) X(Textarea, textarea) X(Tfoot, tfoot) X(Th, th) X(Thead, thead)        \
    X(Title, title) X(Tr, tr) X(Track, track) X(Tt, tt) X(U, u) X(Ul, ul) X(Var, var) X(Wbr, wbr)    \
    X(Xmp, xmp)

// In the order of the list above, which is sorted by name.
enum THtTagId : unsigned char {
    tgUnknown,  // text nodes, and tags outside the list
#define HT_TAG_ENUM(id, name) tg##id,
    HT_TAG_LIST(HT_TAG_ENUM)
#undef HT_TAG_ENUM
    tgCount
};

// The id of a lower-case tag name; tgUnknown when it has none.
THtTagId TagIdOf(std::string_view lowerName);

// Where nodes are carved from (dom.cpp).
struct THtNodeSlabs;

struct THtNode final {
    enum Kind { nkElement, nkText } Type = nkElement;
    THtTagId TagId = tgUnknown;       // Tag's id, set with Tag by the builder; tgUnknown for text
    std::string Tag;                  // lower case; empty for text
    std::vector<THtAttr> Attrs;
    std::string Text;                 // text nodes
    THtNode* Parent = nullptr;
    std::vector<std::unique_ptr<THtNode>> Children;
    int StyleIndex = -1;              // set by style computation

    // Attribute value, or null when absent.
    const std::string* Attr(std::string_view name) const;
    bool Is(std::string_view tag) const { return Type == nkElement && Tag == tag; }
    // The quicker test for listed tags; never true for tgUnknown.
    bool Is(THtTagId tag) const { return TagId == tag && tag != tgUnknown; }
    THtNode* Append(std::unique_ptr<THtNode> child);

    // Nodes are carved from slabs of up to a few hundred: the builder's
    // from slabs of their document, others from slabs of their thread. A
    // slab is given back when the last node in it is freed (on any thread),
    // so a tree costs a handful of allocations rather than one per node.
    static void* operator new(size_t size);
    static void* operator new(size_t size, THtNodeSlabs& from);
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, THtNodeSlabs& from) noexcept;
};

struct THtDocument {
    std::unique_ptr<THtNode> Root;  // <html>
    THtNode* Head = nullptr;
    THtNode* Body = nullptr;
    std::string Title;
    std::vector<std::string> StyleSheets;  // contents of <style> elements, in order
};

// keyword, parameters (name, value) -> text to read in place.
using THtIncludeFn =
    std::function<std::string(const std::string&, const std::vector<std::pair<std::string, std::string>>&)>;

// Builds the tree of an HTML text. include may be empty.
THtDocument BuildDocument(std::string html, const THtIncludeFn& include);

// Parses an include comment's text ("#keyword a=\"b\" ..."). False when the
// comment is none (no '#' and letters at its start).
bool ParseIncludeComment(const std::string& comment, std::string& keyword,
                         std::vector<std::pair<std::string, std::string>>& params);

// True when the text holds no markup a browser would take for HTML, so that
// it is shown as plain text.
bool LooksLikePlainText(const std::string& text);
// Wraps plain text into a document that shows it as written, lines kept.
std::string PlainTextToHtml(const std::string& text);

bool IsVoidElement(const std::string& tag);
