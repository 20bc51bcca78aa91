// URLs of a page's own files (see urls.h).
#include "htmlview/urls.h"

#include <vector>

#include "base/ascii.h"
#include "htmlview/tokenizer.h"

namespace {

// Joins relative addresses to the place of the file that names them, and reads addresses out of
// CSS text. ResolveUrl returns what IsAbsolute accepts unchanged; otherwise it walks the folder of
// base and then the path of url over one shared list of steps. ReadCssUrl is independent of that
// and only parses, and nothing is kept between calls.
bool IsAbsolute(std::string_view url) {
    if (url.empty()) return true;
    if (url[0] == '/' || url[0] == '\\' || url[0] == '#') return true;
    // A scheme: a letter, then letters, digits, '+', '-' or '.', then ':'.
    if (!IsAsciiLetter(url[0])) return false;
    for (size_t i = 1; i < url.size(); ++i) {
        char c = url[i];
        if (c == ':') return true;
        // A character that no scheme can hold settles the matter before a later ':' is seen, so
        // "a/b:c" is relative.
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

bool IsSlash(char c) {
    return c == '/' || c == '\\';
}

} // namespace

// With base "css/a.css" and url "../img/b.png?x", the folder leaves "css" in parts, ".." removes
// it, and the result is "img/b.png?x". With base "a.css" there is nothing to remove, so ups
// becomes 1 and the result is "../img/b.png?x".
std::string ResolveUrl(std::string_view base, std::string_view url) {
    if (base.empty() || IsAbsolute(url)) return std::string(url);
    size_t cut = base.find_last_of("/\\");
    std::string_view folder =
        cut == std::string_view::npos ? std::string_view() : base.substr(0, cut + 1);
    // The query or anchor of url is kept as it is; only its path is walked.
    size_t tail = url.find_first_of("?#");
    std::string_view path = url.substr(0, tail);
    std::string_view rest = tail == std::string_view::npos ? std::string_view() : url.substr(tail);
    std::vector<std::string_view> parts;
    size_t ups = 0; // ".." steps above the first folder
    auto walk = [&](std::string_view text, bool last) {
        size_t i = 0;
        // The "<=" also visits the empty piece after a trailing slash. For the url path that piece
        // is final and is kept, so "a/" gives "a" and "" and joins back to "a/".
        while (i <= text.size()) {
            size_t e = i;
            while (e < text.size() && !IsSlash(text[e]))
                ++e;
            std::string_view part = text.substr(i, e - i);
            bool final = last && e >= text.size();
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
                else
                    ++ups;
                if (final) parts.emplace_back(); // "a/.." names the folder
            } else if (part == ".") {
                if (final) parts.emplace_back();
            } else if (!part.empty() || final) {
                parts.push_back(part);
            }
            if (e >= text.size()) break;
            i = e + 1;
        }
    };
    // The folder goes first, so that ".." steps in the path can remove its parts.
    walk(folder, false);
    walk(path, true);
    std::string out;
    for (size_t k = 0; k < ups; ++k)
        out += "../";
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += '/';
        out.append(parts[k]);
    }
    out.append(rest);
    return out;
}

bool ReadCssUrl(std::string_view text, std::string& url, size_t* end) {
    size_t i = 0;
    while (i < text.size() && IsHtmlSpace(text[i]))
        ++i;
    bool call = text.size() - i >= 4 && LowerAscii(text[i]) == 'u' &&
                LowerAscii(text[i + 1]) == 'r' && LowerAscii(text[i + 2]) == 'l' &&
                text[i + 3] == '(';
    if (call) {
        i += 4;
        while (i < text.size() && IsHtmlSpace(text[i]))
            ++i;
    }
    // On a false return url may be empty or hold part of an address, and *end is not written.
    url.clear();
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        char q = text[i++];
        while (i < text.size() && text[i] != q) {
            // The backslash is dropped and the next character taken as it is, so an escaped quote
            // does not end the string. A backslash at the very end of text is kept.
            if (text[i] == '\\' && i + 1 < text.size()) ++i;
            url += text[i++];
        }
        // A string without its closing quote is accepted up to the end of text, but inside url(
        // the missing ')' still makes the call fail.
        if (i < text.size()) ++i;
    } else if (call) {
        while (i < text.size() && text[i] != ')' && !IsHtmlSpace(text[i])) {
            if (text[i] == '\\' && i + 1 < text.size()) ++i;
            url += text[i++];
        }
    } else {
        return false;
    }
    if (call) {
        while (i < text.size() && IsHtmlSpace(text[i]))
            ++i;
        if (i >= text.size() || text[i] != ')') return false;
        ++i;
    }
    // The offset is just past the closing quote or ')': 10 for "url(a.css) x".
    if (end) *end = i;
    return true;
}
