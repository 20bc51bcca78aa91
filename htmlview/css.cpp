// CSS reader: a hand-written scanner, comments stripped first. Blocks and
// declarations end at the brace or semicolon that no string, parenthesis
// or bracket holds, so a url with a ';' or a "}" in a string stays whole.
#include "htmlview/css.h"

#include <algorithm>

#include "base/ascii.h"
#include "htmlview/selectors.h"
#include "htmlview/tokenizer.h"
#include "htmlview/urls.h"

namespace {

std::string StripComments(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            size_t end = s.find("*/", i + 2);
            if (end == std::string_view::npos) break;
            // This is the comment's closing slash; the loop's own step then moves past it.
            i = end + 1;
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

// The first of stops at or after i that no string or bracket holds, or
// s.size(). A '{' opens a block only among the stops: inside one, find
// its end with BlockEnd.
size_t FindTop(std::string_view s, size_t i, std::string_view stops) {
    // Counts open parentheses and brackets together, without matching their kinds. In
    // "a:url(x;y);b" the ';' at 7 is met at depth 1 and passed, and the one at 10 is returned. A
    // closer with no opener is ignored, while an opener that is never closed hides every stop
    // after it, which gives s.size().
    int depth = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"' || c == '\'') {
            size_t close = i + 1;
            // A line end also closes a string, so a missing quote costs the rest of its line and
            // not the rest of the sheet.
            while (close < s.size() && s[close] != c && s[close] != '\n') {
                if (s[close] == '\\') ++close;
                ++close;
            }
            // A backslash as the last character pushes close past the end, hence the min.
            i = std::min(close, s.size());
            continue;
        }
        if (depth == 0 && stops.find(c) != std::string_view::npos) return i;
        if (c == '(' || c == '[') ++depth;
        if ((c == ')' || c == ']') && depth > 0) --depth;
    }
    return s.size();
}

// The '}' that closes the block opened at open, or s.size().
size_t BlockEnd(std::string_view s, size_t open) {
    // open must be the index of a '{': counting it brings the depth to 1, and the '}' that brings
    // it back to 0 is the answer. Parentheses are not counted here, only strings and braces.
    int depth = 0;
    for (size_t i = open; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"' || c == '\'') {
            size_t q = i + 1;
            while (q < s.size() && s[q] != c && s[q] != '\n') {
                if (s[q] == '\\') ++q;
                ++q;
            }
            i = std::min(q, s.size());
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return i;
    }
    return s.size();
}

// url(...) in a value written from base's place, as the page would write it.
std::string ResolveUrls(std::string_view value, std::string_view base) {
    // Text is copied through up to each url(, in either case of letters, and the address is
    // written back resolved and in double quotes. i is the start of what is not yet copied, at the
    // place where the next url( begins.
    std::string out;
    size_t i = 0;
    for (;;) {
        size_t at = i;
        while (at + 4 <= value.size() &&
               !(LowerAscii(value[at]) == 'u' && LowerAscii(value[at + 1]) == 'r' &&
                 LowerAscii(value[at + 2]) == 'l' && value[at + 3] == '('))
            ++at;
        if (at + 4 > value.size()) break;
        std::string url;
        size_t end = 0;
        if (!ReadCssUrl(value.substr(at), url, &end)) {
            // An unreadable url( is copied as it stands, and the search goes on after its
            // parenthesis, so the loop moves forward.
            out.append(value.substr(i, at + 4 - i));
            i = at + 4;
            continue;
        }
        out.append(value.substr(i, at - i));
        out += "url(\"";
        // With the address now in double quotes, a quote or backslash in it needs escaping, or it
        // would end the string early when the value is read again.
        for (char c : ResolveUrl(base, url)) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += "\")";
        i = at + end;
    }
    out.append(value.substr(i));
    return out;
}

// Walks a comment-free sheet and appends its rules to the caller's list. An @media body is read by
// the same reader, while an imported sheet gets a new one that appends to the same list. The list
// and the context are held by reference and must outlive the reader.
class TSheetReader {
  public:
    TSheetReader(std::vector<THtRule>& rules, const THtSheetContext& cx) : rules_(rules), cx_(cx) {}

    void Read(std::string_view s, int nesting) {
        size_t i = 0;
        bool ruleSeen = false; // @import only before the rules, as browsers take it
        while (i < s.size() && rules_.size() < htMaxRules) {
            while (i < s.size() && IsHtmlSpace(s[i]))
                ++i;
            // HTML comment markers that hide a sheet from old browsers.
            if (s.compare(i, 4, "<!--") == 0) {
                // Only the marker is skipped, not what lies between the two markers: those rules
                // are read as usual.
                i += 4;
                continue;
            }
            if (s.compare(i, 3, "-->") == 0) {
                i += 3;
                continue;
            }
            // After trailing white space i equals s.size(), which compare above accepts but s[i]
            // must not be asked for.
            if (i >= s.size()) break;
            if (s[i] == '@') {
                size_t k = i + 1;
                while (k < s.size() && (IsAsciiLetter(s[k]) || s[k] == '-'))
                    ++k;
                std::string keyword = LowerCaseAscii(s.substr(i + 1, k - i - 1));
                // Whichever comes first tells the form of the at-rule: a '{' means it has a block,
                // a ';', '}' or the end of the sheet means it is a statement. A final @import
                // without its semicolon is therefore still followed.
                size_t stop = FindTop(s, k, ";{}");
                std::string_view prelude = TrimHtmlSpace(s.substr(k, stop - k));
                if (stop >= s.size() || s[stop] != '{') {
                    // @charset may stand before an @import; any other statement, even an unknown
                    // one, ends the stretch where imports count.
                    if (keyword == "import" && !ruleSeen)
                        Import(prelude);
                    else if (keyword != "charset")
                        ruleSeen = true;
                    i = stop + 1;
                    continue;
                }
                // For an unclosed block close is s.size(): the body is then the rest of the sheet,
                // and i lands past the end and stops the loop.
                size_t close = BlockEnd(s, stop);
                std::string_view body = s.substr(stop + 1, close - std::min(close, stop + 1));
                i = close + 1;
                ruleSeen = true;
                // The limit bounds the recursion: blocks met at nesting 0 to 7 can be entered,
                // deeper ones are passed over without testing their query.
                if (keyword == "media" && nesting < 8 &&
                    MediaMatches(prelude, cx_.Window, cx_.SizeDependent))
                    Read(body, nesting + 1);
                continue; // @font-face, @page, @supports and the like: not ours
            }
            size_t open = FindTop(s, i, "{}");
            if (open >= s.size()) break;
            if (s[open] == '}') { // a stray brace: the selector before it is dropped
                i = open + 1;
                continue;
            }
            size_t close = BlockEnd(s, open);
            std::string_view prelude = TrimHtmlSpace(s.substr(i, open - i));
            std::string_view body = s.substr(open + 1, close - std::min(close, open + 1));
            i = close + 1;
            // Set even if Rule then drops the rule, so an unreadable rule also ends the imports.
            ruleSeen = true;
            Rule(prelude, body);
        }
    }

  private:
    // Makes one rule for each selector of the list, since each has its own specificity: "h1, .a {
    // color: red }" adds two rules with consecutive orders and a copy each of the declarations.
    void Rule(std::string_view prelude, std::string_view body) {
        chains_.clear();
        specs_.clear();
        if (prelude.empty() || !ParseSelectorList(prelude, chains_, specs_) || chains_.empty())
            return;
        std::vector<THtDecl> decls = ParseDeclarations(body, cx_.Base);
        if (decls.empty()) return;
        for (size_t k = 0; k < chains_.size() && rules_.size() < htMaxRules; ++k) {
            THtRule rule;
            rule.Chain = std::move(chains_[k]);
            rule.Specificity = specs_[k];
            // The order is the rule's index in the shared list. Imported rules are appended when
            // their @import is met, so they come before the importing sheet's own and count as
            // earlier.
            rule.Order = static_cast<int>(rules_.size());
            rule.Decls = decls;
            rules_.push_back(std::move(rule));
        }
    }

    // The prelude is an address followed by an optional media query, which is tested before the
    // sheet is asked for. The depth limit also ends a ring of sheets that import each other.
    void Import(std::string_view prelude) {
        std::string url;
        size_t end = 0;
        if (!cx_.Import || cx_.Depth >= htMaxImportDepth || !ReadCssUrl(prelude, url, &end) ||
            url.empty())
            return;
        if (!MediaMatches(prelude.substr(end), cx_.Window, cx_.SizeDependent)) return;
        // The copy hands on the window, the callback and the SizeDependent pointer, so a size
        // query in an imported sheet is reported to the same flag. Only the base and the depth
        // change: addresses in the imported sheet resolve from its own place.
        THtSheetContext inner = cx_;
        inner.Base = ResolveUrl(cx_.Base, url);
        inner.Depth = cx_.Depth + 1;
        std::string text;
        if (!cx_.Import(inner.Base, text)) return;
        ParseStyleSheet(text, rules_, inner);
    }

    std::vector<THtRule>& rules_;
    const THtSheetContext& cx_;
    // Filled side by side by ParseSelectorList, specs_[k] belonging to chains_[k]. They are
    // members so that their storage is used again from rule to rule; Rule clears both first.
    std::vector<std::vector<THtSimpleSelector>> chains_;
    std::vector<int> specs_;
};

} // namespace

// Splits at the semicolons FindTop finds, then at the first colon of each piece, so later colons,
// as in an address, stay in the value. Pieces without a colon, a name or a value are skipped, and
// at most 256 declarations are kept.
std::vector<THtDecl> ParseDeclarations(std::string_view text, std::string_view base) {
    std::vector<THtDecl> out;
    std::string s = StripComments(text);
    size_t i = 0;
    while (i < s.size() && out.size() < 256) {
        size_t end = FindTop(s, i, ";");
        std::string_view d(s.data() + i, end - i);
        i = end + 1;
        size_t colon = d.find(':');
        if (colon == std::string_view::npos) continue;
        THtDecl decl;
        std::string_view name = TrimHtmlSpace(d.substr(0, colon));
        // Custom properties keep the case of their names.
        decl.Property = name.substr(0, 2) == "--" ? std::string(name) : LowerCaseAscii(name);
        std::string_view v = TrimHtmlSpace(d.substr(colon + 1));
        // The last '!' is the one tested, and space after it is allowed: "red ! important" gives
        // "red" with Important set. With any other word after it the '!' stays in the value.
        size_t bang = v.rfind('!');
        if (bang != std::string_view::npos &&
            LowerCaseAscii(TrimHtmlSpace(v.substr(bang + 1))) == "important") {
            decl.Important = true;
            v = TrimHtmlSpace(v.substr(0, bang));
        }
        // A value without a parenthesis can hold no url(...), so it is copied without the search.
        decl.Value = !base.empty() && v.find('(') != std::string_view::npos ? ResolveUrls(v, base)
                                                                            : std::string(v);
        if (!decl.Property.empty() && !decl.Value.empty()) out.push_back(std::move(decl));
    }
    return out;
}

void ParseStyleSheet(std::string_view text, std::vector<THtRule>& rules,
                     const THtSheetContext& context) {
    // The reader works on views into s, which must live until Read returns.
    std::string s = StripComments(text);
    TSheetReader(rules, context).Read(s, 0);
}

// The default context has no import callback and no base, so @import is passed over and addresses
// stay as written.
void ParseStyleSheet(std::string_view text, std::vector<THtRule>& rules) {
    ParseStyleSheet(text, rules, THtSheetContext());
}
