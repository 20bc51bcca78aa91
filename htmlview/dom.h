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

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "htmlview/tokenizer.h"

constexpr int htMaxDepth = 200;
// Total bytes that include comments may insert into one document, and how
// many of them are answered (a text may include itself).
constexpr size_t htMaxIncludeBytes = 4u << 20;
constexpr int htMaxIncludes = 1000;

struct THtNode {
    enum Kind { nkElement, nkText } Type = nkElement;
    std::string Tag;                  // lower case; empty for text
    std::vector<THtAttr> Attrs;
    std::string Text;                 // text nodes
    THtNode* Parent = nullptr;
    std::vector<std::unique_ptr<THtNode>> Children;
    int StyleIndex = -1;              // set by style computation

    // Attribute value, or null when absent.
    const std::string* Attr(std::string_view name) const;
    bool Is(std::string_view tag) const { return Type == nkElement && Tag == tag; }
    THtNode* Append(std::unique_ptr<THtNode> child);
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
