// A tolerant HTML tokenizer over Windows-1252 bytes.
//
// It never fails: anything that is not a well-formed tag reads as text, an
// unterminated comment or tag runs to the end of the input, and character
// references are decoded to Windows-1252 (characters it cannot hold become
// '?'). The raw-text elements script, style, title, textarea and xmp are read
// to their end tag. Text may be inserted at the read position while
// tokenizing (the tree builder does so for include comments).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// HTML's white space (which CSS shares): space, tab, line feed, carriage
// return and form feed.
constexpr bool IsHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// s without the HTML white space at either end.
constexpr std::string_view TrimHtmlSpace(std::string_view s) {
    while (!s.empty() && IsHtmlSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsHtmlSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Caps that keep hostile input bounded.
constexpr size_t htMaxNameLength = 64;
constexpr size_t htMaxAttrValueLength = 8192;
constexpr size_t htMaxAttrCount = 64;

struct THtAttr {
    std::string Name;  // lower case
    std::string Value; // references decoded
};

struct THtToken {
    enum Kind { Text, StartTag, EndTag, Comment, Doctype, End } Type = End;
    std::string Name; // tag name in lower case
    std::string Data; // text, or the comment's contents
    std::vector<THtAttr> Attrs;
    bool SelfClosing = false;
};

class THtTokenizer {
  public:
    explicit THtTokenizer(std::string input) : in_(std::move(input)) {}

    // The next token; End once the input is used up (and ever after).
    THtToken Next();
    // Reads text next, before the rest of the input (a tag or text does
    // not run on from it into what follows).
    void InsertHere(std::string_view text);

  private:
    bool ReadTag(THtToken& t);
    void ReadRawText(THtToken& t);
    bool AtEnd();

    std::string in_;
    size_t pos_ = 0;
    // What the inserted texts interrupted, innermost last.
    std::vector<std::pair<std::string, size_t>> outer_;
    std::string rawEnd_;         // set after a raw-text start tag
    std::vector<THtAttr> attrs_; // the attributes of the tag being read
};

// Decodes the character references in text (as in attribute values and
// text), to Windows-1252.
std::string DecodeReferences(std::string_view text);
// Maps a Unicode code point to its Windows-1252 byte, or '?' if it has none.
char UnicodeToWindows1252(unsigned codePoint);
