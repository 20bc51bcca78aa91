// Tag ids: the elements the builder, the styles and the layout treat
// apart, as small ids. A tag name is looked up once, when it is read, in a
// hash table made at compile time; after that the rules switch on its id
// and test sets of ids with one shift instead of comparing strings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

// The elements the builder, the styles and the layout treat apart, as small
// ids: one table lookup per tag read, then switches instead of string
// compares. Tags not listed get tgUnknown and are told apart by name.
// clang-format off
#define HT_TAG_LIST(X) \
    X(A, a) \
    X(Abbr, abbr) \
    X(Acronym, acronym) \
    X(Address, address) \
    X(Applet, applet) \
    X(Area, area) \
    X(B, b) \
    X(Base, base) \
    X(Basefont, basefont) \
    X(Bdo, bdo) \
    X(Bgsound, bgsound) \
    X(Big, big) \
    X(Blink, blink) \
    X(Blockquote, blockquote) \
    X(Body, body) \
    X(Br, br) \
    X(Button, button) \
    X(Caption, caption) \
    X(Center, center) \
    X(Cite, cite) \
    X(Code, code) \
    X(Col, col) \
    X(Colgroup, colgroup) \
    X(Dd, dd) \
    X(Del, del) \
    X(Dfn, dfn) \
    X(Dir, dir) \
    X(Div, div) \
    X(Dl, dl) \
    X(Dt, dt) \
    X(Em, em) \
    X(Embed, embed) \
    X(Fieldset, fieldset) \
    X(Font, font) \
    X(Form, form) \
    X(Frame, frame) \
    X(Frameset, frameset) \
    X(H1, h1) \
    X(H2, h2) \
    X(H3, h3) \
    X(H4, h4) \
    X(H5, h5) \
    X(H6, h6) \
    X(Head, head) \
    X(Hr, hr) \
    X(Html, html) \
    X(I, i) \
    X(Iframe, iframe) \
    X(Img, img) \
    X(Input, input) \
    X(Ins, ins) \
    X(Isindex, isindex) \
    X(Kbd, kbd) \
    X(Keygen, keygen) \
    X(Label, label) \
    X(Li, li) \
    X(Link, link) \
    X(Listing, listing) \
    X(Map, map) \
    X(Marquee, marquee) \
    X(Menu, menu) \
    X(Meta, meta) \
    X(Multicol, multicol) \
    X(Nobr, nobr) \
    X(Noembed, noembed) \
    X(Noframes, noframes) \
    X(Noscript, noscript) \
    X(Object, object) \
    X(Ol, ol) \
    X(Option, option) \
    X(P, p) \
    X(Param, param) \
    X(Plaintext, plaintext) \
    X(Pre, pre) \
    X(Q, q) \
    X(S, s) \
    X(Samp, samp) \
    X(Script, script) \
    X(Select, select) \
    X(Small, small) \
    X(Source, source) \
    X(Spacer, spacer) \
    X(Span, span) \
    X(Strike, strike) \
    X(Strong, strong) \
    X(Style, style) \
    X(Sub, sub) \
    X(Sup, sup) \
    X(Table, table) \
    X(Tbody, tbody) \
    X(Td, td) \
    X(Textarea, textarea) \
    X(Tfoot, tfoot) \
    X(Th, th) \
    X(Thead, thead) \
    X(Title, title) \
    X(Tr, tr) \
    X(Track, track) \
    X(Tt, tt) \
    X(U, u) \
    X(Ul, ul) \
    X(Var, var) \
    X(Wbr, wbr) \
    X(Xmp, xmp)
// clang-format on

// In the order of the list above, which is sorted by name.
enum THtTagId : unsigned char {
    tgUnknown, // text nodes, and tags outside the list
#define HT_TAG_ENUM(id, name) tg##id,
    HT_TAG_LIST(HT_TAG_ENUM)
#undef HT_TAG_ENUM
        tgCount
};

// The id of a lower-case tag name; tgUnknown when it has none.
THtTagId TagIdOf(std::string_view lowerName);

// A set of tag ids, tested with one shift.
struct THtTagSet {
    uint64_t Bits[2] = {0, 0};
    constexpr THtTagSet(std::initializer_list<THtTagId> ids) {
        for (THtTagId t : ids)
            Bits[t >> 6] |= uint64_t{1} << (t & 63);
    }
    constexpr bool Has(THtTagId t) const { return (Bits[t >> 6] >> (t & 63)) & 1; }
};
static_assert(tgCount <= 128, "a tag set holds 128 ids");
