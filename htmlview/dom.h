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
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "htmlview/tags.h"
#include "htmlview/tokenizer.h"

constexpr int htMaxDepth = 200;
// Total bytes that include comments may insert into one document, and how
// many of them are answered (a text may include itself).
constexpr size_t htMaxIncludeBytes = 4u << 20;
constexpr int htMaxIncludes = 1000;

// Where nodes are carved from (nodeslabs.h).
class THtNodeSlabs;

struct THtNode final {
    enum Kind { nkElement, nkText } Type = nkElement;
    THtTagId TagId = tgUnknown; // Tag's id, set with Tag by the builder; tgUnknown for text
    std::string Tag;            // lower case; empty for text
    std::vector<THtAttr> Attrs;
    std::string Text; // text nodes
    THtNode* Parent = nullptr;
    std::vector<std::unique_ptr<THtNode>> Children;
    int StyleIndex = -1; // set by style computation
    uint32_t Index = 0;  // place among the parent's children; set by style computation

    // Attribute value, or null when absent.
    const std::string* Attr(std::string_view name) const;
    // The value with A-Z in lower case; empty when absent.
    std::string LowerAttr(std::string_view name) const;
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

// The document modes of browsers, which the doctype chooses: without one,
// or with one of the era's, old pages get the old browsers' habits.
enum THtMode { hmQuirks, hmLimitedQuirks, hmStandards };

// A style sheet of the page: a <style> element's text, or a <link
// rel=stylesheet> whose text the viewer asks for by its href.
struct THtSheetSource {
    std::string Text;  // <style>: its contents
    std::string Href;  // <link>: the href as written; empty for <style>
    std::string Media; // the element's media attribute as written ("" for all)
};

struct THtDocument {
    std::unique_ptr<THtNode> Root; // <html>
    THtNode* Head = nullptr;
    THtNode* Body = nullptr;
    std::string Title;
    std::vector<THtSheetSource> StyleSheets; // in document order
    THtMode Mode = hmQuirks;
};

// The mode a <!DOCTYPE ...> chooses (its text between "<!" and ">"), as
// browsers choose it: the standards mode for "<!DOCTYPE html>" and the
// strict doctypes, the limited quirks mode for the transitional doctypes
// of XHTML 1.0 and (with a system identifier) HTML 4.01, and the quirks
// mode for the rest of the old ones and for any other name than html.
THtMode ModeOfDoctype(std::string_view doctype);

// keyword, parameters (name, value) -> text to read in place.
using THtIncludeFn = std::function<std::string(
    const std::string&, const std::vector<std::pair<std::string, std::string>>&)>;

// Builds the tree of an HTML text. include may be empty.
THtDocument BuildDocument(std::string html, const THtIncludeFn& include);

// Parses an include comment's text ("#keyword a=\"b\" ..."). False when the
// comment is none (no '#' and letters at its start).
bool ParseIncludeComment(const std::string& comment, std::string& keyword,
                         std::vector<std::pair<std::string, std::string>>& params);

bool IsVoidElement(const std::string& tag);
