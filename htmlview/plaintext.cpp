// Plain-text detection (see plaintext.h).
#include "htmlview/plaintext.h"

#include <algorithm>
#include <string_view>

#include "base/ascii.h"

// Walks every '<' and decides whether the text is markup. A known tag at the very start, a
// document part or a "<!" settles it as HTML at once; other known tags are only counted, and their
// number is weighed against the number of lines at the end. PlainTextToHtml then serves the texts
// for which this returns true.
bool LooksLikePlainText(const std::string& text) {
    // A stray '<' in prose ("a < b", "if a<b then") is no tag at all.
    static const char* const kTags[] = {
        "a",       "abbr",     "acronym", "address", "applet",   "area",     "b",
        "base",    "basefont", "bdo",     "bgsound", "big",      "blink",    "blockquote",
        "body",    "br",       "button",  "caption", "center",   "cite",     "code",
        "col",     "colgroup", "dd",      "del",     "dfn",      "dir",      "div",
        "dl",      "dt",       "em",      "embed",   "fieldset", "font",     "form",
        "frame",   "frameset", "h1",      "h2",      "h3",       "h4",       "h5",
        "h6",      "head",     "hr",      "html",    "i",        "iframe",   "img",
        "input",   "ins",      "kbd",     "label",   "li",       "link",     "map",
        "marquee", "menu",     "meta",    "nobr",    "noscript", "object",   "ol",
        "option",  "p",        "param",   "pre",     "q",        "s",        "samp",
        "script",  "select",   "small",   "span",    "strike",   "strong",   "style",
        "sub",     "sup",      "table",   "tbody",   "td",       "textarea", "tfoot",
        "th",      "thead",    "title",   "tr",      "tt",       "u",        "ul",
        "var",     "wbr",      "xmp"};
    static const char* const kDocumentParts[] = {"html", "head", "body", "title", "frameset"};
    size_t first = text.find_first_not_of(" \t\r\n");
    size_t tags = 0;
    for (size_t i = text.find('<'); i != std::string::npos; i = text.find('<', i + 1)) {
        size_t close = text.find('>', i + 1);
        // With no '>' ahead, no later '<' can be closed either.
        if (close == std::string::npos) break;
        size_t next = text.find('<', i + 1);
        // When there is no further '<', next is npos, the largest size_t, and the test fails as it
        // should.
        if (next < close) continue; // "<" ... "<x>": only the later one can be a tag
        size_t j = i + 1;
        if (j < text.size() && text[j] == '!') return false;
        // Closing tags count as well, so "<b>x</b>" adds two.
        if (j < text.size() && text[j] == '/') ++j;
        size_t st = j;
        while (j < text.size() && (IsAsciiLetter(text[j]) || IsAsciiDigit(text[j])))
            ++j;
        // The longest name in kTags, "blockquote", has 10 letters. The scan stops at close at the
        // latest, so text[j] is within the text.
        if (j == st || j - st > 10) continue;
        char after = text[j];
        if (after != '>' && after != ' ' && after != '\t' && after != '\r' && after != '\n' &&
            after != '/')
            continue;
        std::string name = LowerCaseAscii(std::string_view(text).substr(st, j - st));
        bool known = false;
        for (const char* t : kTags)
            known = known || name == t;
        if (!known) continue;
        // Only blanks come before this tag, so the text starts with markup.
        if (i == first) return false;
        for (const char* t : kDocumentParts)
            if (name == t) return false;
        ++tags;
    }
    // Also the answer for an empty text.
    if (tags == 0) return true;
    size_t lines = 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    // One tag in three lines gives 2 < 3, plain text; two tags in four lines give 4 < 4, which is
    // false, so HTML.
    return tags * 2 < lines;
}

std::string PlainTextToHtml(const std::string& text) {
    // Lines kept, long ones wrapped.
    std::string out = "<html><body><pre style=\"white-space:pre-wrap\">";
    // Only a first guess: each escaped character takes more room, and the string grows if need be.
    out.reserve(text.size() + 64);
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        // Without this an "&lt;" written in the text would show as '<'. Quotes can stay, because
        // the text lands in an element and not in an attribute.
        case '&':
            out += "&amp;";
            break;
        default:
            out += c;
        }
    }
    out += "</pre></body></html>";
    return out;
}
