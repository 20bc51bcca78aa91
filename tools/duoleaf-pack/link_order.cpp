// link_order: scanning a page for its links (see link_order.h).
#include "tools/duoleaf-pack/link_order.h"

#include "base/ascii.h"

namespace {

// The blanks HTML knows, compared directly so that the result does not depend on the locale as
// isspace does.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// &amp; &lt; &gt; &quot; &apos; and &#N; &#xN; for ASCII.
std::string Unescaped(const std::string& s) {
    // One pass over s. A reference that cannot be decoded gives up just its & and the scan goes on
    // right behind it, so a?x=1&y=2 and &copy; come out unchanged.
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            r += s[i];
            continue;
        }
        const size_t semi = s.find(';', i);
        // A name has at most 7 characters; a semicolon farther off is taken as other text.
        if (semi == std::string::npos || semi - i > 8) {
            r += s[i];
            continue;
        }
        const std::string name = s.substr(i + 1, semi - i - 1);
        int code = -1;
        if (name == "amp")
            code = '&';
        else if (name == "lt")
            code = '<';
        else if (name == "gt")
            code = '>';
        else if (name == "quot")
            code = '"';
        else if (name == "apos")
            code = '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            // Starting at 0 makes &#x; without digits fail the test below, just as &#0; does.
            code = 0;
            for (size_t k = hex ? 2 : 1; k < name.size() && code >= 0; ++k) {
                const char c = name[k];
                const int d = IsAsciiDigit(c)               ? c - '0'
                              : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                            : -1;
                // &#x2F; gives 2, then 2 * 16 + 15 = 47, a slash. A character that is no digit of
                // the base sets -1, which ends the loop.
                code = d < 0 || code > 0x10000 ? -1 : code * (hex ? 16 : 10) + d;
            }
            if (code > 0x7F) code = -1;
        }
        if (code <= 0) {
            r += s[i];
            continue;
        }
        r += static_cast<char>(code);
        // Going on behind the semicolon keeps decoded text from being decoded again: &amp;lt;
        // becomes &lt; and stays so.
        i = semi;
    }
    return r;
}

} // namespace

// Walks html once: i is where the next tag is looked for, p moves inside the current tag.
// Attributes are gathered first and a reference is added after the closing > is found, so a
// cut-off tag adds none.
std::vector<TPageReference> PageReferences(const std::string& html) {
    std::vector<TPageReference> refs;
    const size_t n = html.size();
    size_t i = 0;
    while (i < n) {
        const size_t lt = html.find('<', i);
        if (lt == std::string::npos) break;
        if (html.compare(lt, 4, "<!--") == 0) {
            const size_t end = html.find("-->", lt + 4);
            i = end == std::string::npos ? n : end + 3;
            continue;
        }
        // The tag's name.
        size_t p = lt + 1;
        const size_t nameStart = p;
        // An end tag stops at its slash and gets an empty name, which matches no case below.
        while (p < n && !IsSpace(html[p]) && html[p] != '>' && html[p] != '/')
            ++p;
        const std::string tag = LowerCaseAscii(html.substr(nameStart, p - nameStart));
        // Its attributes, up to the tag's end.
        std::string href, src, rel;
        bool hasHref = false, hasSrc = false;
        while (p < n && html[p] != '>') {
            if (IsSpace(html[p]) || html[p] == '/') {
                ++p;
                continue;
            }
            const size_t a = p;
            // At a stray = the name stays empty, but the = is consumed below, so each round moves
            // p forward.
            while (p < n && !IsSpace(html[p]) && html[p] != '=' && html[p] != '>')
                ++p;
            const std::string attr = LowerCaseAscii(html.substr(a, p - a));
            while (p < n && IsSpace(html[p]))
                ++p;
            std::string value;
            if (p < n && html[p] == '=') {
                ++p;
                while (p < n && IsSpace(html[p]))
                    ++p;
                if (p < n && (html[p] == '"' || html[p] == '\'')) {
                    const char q = html[p];
                    const size_t close = html.find(q, p + 1);
                    // A > inside the quotes does not end the tag. A quote that never closes takes
                    // p to n, which drops the tag.
                    const size_t stop = close == std::string::npos ? n : close;
                    value = html.substr(p + 1, stop - p - 1);
                    p = stop < n ? stop + 1 : n;
                } else {
                    const size_t v = p;
                    while (p < n && !IsSpace(html[p]) && html[p] != '>')
                        ++p;
                    value = html.substr(v, p - v);
                }
            }
            // The first href counts even when it is empty, hence a flag beside the value.
            if (attr == "href" && !hasHref) {
                hasHref = true;
                href = value;
            } else if (attr == "src" && !hasSrc) {
                hasSrc = true;
                src = value;
            } else if (attr == "rel") {
                rel = LowerCaseAscii(value);
            }
        }
        // A tag the page ends in, unclosed, counts for nothing, as in a browser.
        if (p >= n) break;
        i = p + 1;
        // Blanks around an address do not count, as in a browser.
        auto address = [](const std::string& v) {
            size_t b = 0, e = v.size();
            while (b < e && IsSpace(v[b]))
                ++b;
            while (e > b && IsSpace(v[e - 1]))
                --e;
            return Unescaped(v.substr(b, e - b));
        };
        if ((tag == "a" || tag == "area") && hasHref) {
            refs.push_back({rkLink, address(href)});
        } else if (tag == "img" && hasSrc) {
            refs.push_back({rkPicture, address(src)});
        } else if (tag == "link" && hasHref &&
                   (" " + rel + " ").find(" stylesheet ") != std::string::npos) {
            // The spaces around rel make this a whole-word match: "alternate stylesheet" counts,
            // "stylesheets" does not.
            refs.push_back({rkStylesheet, address(href)});
        } else if (tag == "script" || tag == "style") {
            // Their text up to the end tag is no markup.
            size_t end = i;
            // A tag written inside a script's string must not become a link. The scan resumes at
            // the end tag itself, or gives up the rest of the page when there is none.
            while ((end = html.find("</", end)) != std::string::npos &&
                   !SameTextAscii(std::string_view(html).substr(end + 2, tag.size()), tag))
                end += 2;
            i = end == std::string::npos ? n : end;
        }
    }
    return refs;
}

std::vector<std::string> PageLinks(const std::string& html) {
    std::vector<std::string> links;
    for (const TPageReference& r : PageReferences(html))
        if (r.Kind == rkLink) links.push_back(r.Target);
    return links;
}
