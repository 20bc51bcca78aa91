// Media queries (see media.h).
#include "htmlview/media.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "htmlview/css.h"
#include "htmlview/tokenizer.h"

namespace {

// A length of a query in pixels; false when it is none.
bool QueryPx(std::string_view text, double& px) {
    // Em and rem both count as 16 pixels, so "40em" gives 640. Any other unit returns false and
    // leaves px as it was.
    THtLength l = ParseLength(text, false);
    if (l.Unit == THtLength::Px)
        px = l.Value;
    else if (l.Unit == THtLength::Em || l.Unit == THtLength::Rem)
        px = l.Value * 16;
    else
        return false;
    return true;
}

// One "(feature: value)" or "(feature)" or a range "(width >= 600px)".
bool Feature(std::string_view f, const THtMediaWindow& w, bool* sizeDependent, bool& ok) {
    // The result alone cannot tell a feature that does not hold from one that cannot be read. The
    // second case also clears ok, which makes Query fail even under "not".
    f = TrimHtmlSpace(f);
    auto dimension = [&](std::string_view name, int& value) {
        if (name == "width")
            value = w.Width;
        else if (name == "height")
            value = w.Height;
        else
            return false;
        // Set as soon as the name is recognised, before any comparison, so a test that fails still
        // marks the answer as depending on the size. It is never cleared here; the caller sets the
        // starting value.
        if (sizeDependent) *sizeDependent = true;
        return true;
    };
    size_t op = f.find_first_of("<>=");
    size_t colon = f.find(':');
    if (op != std::string_view::npos && colon == std::string_view::npos) {
        // Range form: name op value, or value op name.
        std::string_view left = TrimHtmlSpace(f.substr(0, op));
        size_t opEnd = op + 1;
        if (opEnd < f.size() && f[opEnd] == '=') ++opEnd;
        std::string_view oper = f.substr(op, opEnd - op);
        std::string_view right = TrimHtmlSpace(f.substr(opEnd));
        int value = 0;
        double px = 0;
        bool flip = false;
        std::string name = LowerCaseAscii(left);
        // The name is looked for on the left first, then on the right. With a width of 800, "600px
        // <= width" sets flip, so a is 600, b is 800 and the test holds in the order it was
        // written.
        if (!dimension(name, value)) {
            name = LowerCaseAscii(right);
            flip = true;
            if (!dimension(name, value) || !QueryPx(left, px)) return ok = false;
        } else if (!QueryPx(right, px)) {
            return ok = false;
        }
        double a = flip ? px : value, b = flip ? value : px;
        if (oper == "<") return a < b;
        if (oper == "<=") return a <= b;
        if (oper == ">") return a > b;
        if (oper == ">=") return a >= b;
        if (oper == "=") return a == b;
        return ok = false;
    }
    // Without a colon, substr takes the whole text as the name and the value stays empty, as in
    // "(color)".
    std::string name = LowerCaseAscii(TrimHtmlSpace(f.substr(0, colon)));
    std::string value = colon == std::string_view::npos
                            ? std::string()
                            : LowerCaseAscii(TrimHtmlSpace(f.substr(colon + 1)));
    // Dropped before the min- and max- test, so "-webkit-min-device-pixel-ratio" ends up with the
    // base "device-pixel-ratio".
    if (name.compare(0, 8, "-webkit-") == 0) name.erase(0, 8);
    int size = 0;
    bool min = name.compare(0, 4, "min-") == 0, max = name.compare(0, 4, "max-") == 0;
    std::string base = min || max ? name.substr(4) : name;
    if (dimension(base, size)) {
        double px = 0;
        if (value.empty()) return size > 0;
        if (!QueryPx(value, px)) return ok = false;
        return min ? size >= px : max ? size <= px : size == px;
    }
    if (name == "orientation") {
        if (sizeDependent) *sizeDependent = true;
        // A square window counts as portrait.
        return value == (w.Height >= w.Width ? "portrait" : "landscape");
    }
    if (name == "prefers-color-scheme") return value == "light";
    if (name == "prefers-reduced-motion") return value == "no-preference";
    if (name == "prefers-contrast") return value == "no-preference";
    if (name == "color") return true;
    if (name == "monochrome" || name == "grid") return value == "0";
    if (name == "hover" || name == "any-hover") return value.empty() || value == "hover";
    if (name == "pointer" || name == "any-pointer") return value.empty() || value == "fine";
    if (name == "scan") return false;
    // The screen's ratio is taken as 1. atof stops at the unit, and dpi is divided by 96:
    // "min-resolution: 192dpi" gives 2, and 2 <= 1 fails.
    if (base == "device-pixel-ratio" || base == "resolution") {
        double ratio = std::atof(value.c_str());
        if (value.find("dpi") != std::string::npos) ratio /= 96;
        return min ? ratio <= 1 : max ? ratio >= 1 : ratio == 1;
    }
    return ok = false;
}

bool Query(std::string_view q, const THtMediaWindow& w, bool* sizeDependent) {
    q = TrimHtmlSpace(q);
    if (q.empty()) return false;
    bool negate = false, ok = true, result = true;
    size_t i = 0;
    bool first = true;
    while (i < q.size() && ok) {
        while (i < q.size() && IsHtmlSpace(q[i]))
            ++i;
        if (i >= q.size()) break;
        if (q[i] == '(') {
            // Depth is counted so that a nested pair, as in "(width: calc(1px))", does not end the
            // feature early.
            int depth = 0;
            size_t e = i;
            for (; e < q.size(); ++e)
                if (q[e] == '(')
                    ++depth;
                else if (q[e] == ')' && --depth == 0)
                    break;
            if (e >= q.size()) return false;
            // Feature stands before the && so that it runs even when result is already false;
            // otherwise a size test after "print and" would not reach sizeDependent.
            result = Feature(q.substr(i + 1, e - i - 1), w, sizeDependent, ok) && result;
            i = e + 1;
            first = false;
            continue;
        }
        size_t e = i;
        while (e < q.size() && !IsHtmlSpace(q[e]) && q[e] != '(')
            ++e;
        std::string word = LowerCaseAscii(q.substr(i, e - i));
        i = e;
        if (word == "and") continue;
        // "only" and "not" leave first set, so a media type may still follow them.
        if (first && word == "only") continue;
        if (first && word == "not") {
            negate = true;
            continue;
        }
        if (!first) return false; // "or", and anything else between features
        first = false;
        // Scanning goes on after a type that does not match, since "not print" must still turn the
        // false result into true.
        if (word != "all" && word != "screen") result = false;
    }
    // Checked before negate, or "not" would make an unreadable query hold.
    if (!ok) return false;
    return negate ? !result : result;
}

} // namespace

bool MediaMatches(std::string_view list, const THtMediaWindow& window, bool* sizeDependent) {
    list = TrimHtmlSpace(list);
    // Only a wholly empty list holds; an empty entry between commas goes to Query, which returns
    // false.
    if (list.empty()) return true;
    size_t i = 0;
    int depth = 0;
    size_t start = 0;
    // Runs one step past the end so that the last query, which has no comma after it, is tested
    // too.
    for (; i <= list.size(); ++i) {
        if (i < list.size() && list[i] == '(') ++depth;
        if (i < list.size() && list[i] == ')') --depth;
        if (i == list.size() || (list[i] == ',' && depth == 0)) {
            // One match settles the list. Later queries are not read and cannot set sizeDependent,
            // which is right for "screen, (min-width: 600px)": it holds at any size.
            if (Query(list.substr(start, i - start), window, sizeDependent)) return true;
            start = i + 1;
        }
    }
    return false;
}
