// CSS reader: a hand-written scanner, comments stripped first.
#include "htmlview/css.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/ascii.h"
#include "htmlview/tokenizer.h"

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsHtmlSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsHtmlSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string StripComments(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            size_t end = s.find("*/", i + 2);
            if (end == std::string_view::npos) break;
            i = end + 1;
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

bool ParseSimple(std::string_view s, THtSimpleSelector& sel, int& spec) {
    size_t i = 0;
    auto ident = [&]() {
        size_t st = i;
        while (i < s.size() &&
               (IsAsciiLetter(s[i]) || IsAsciiDigit(s[i]) || s[i] == '-' || s[i] == '_'))
            ++i;
        return std::string(s.substr(st, i - st));
    };
    if (i < s.size() && s[i] == '*')
        ++i;
    else if (i < s.size() && IsAsciiLetter(s[i])) {
        sel.Tag = LowerCaseAscii(ident());
        sel.TagId = TagIdOf(sel.Tag);
        spec += 1;
    }
    while (i < s.size()) {
        char c = s[i++];
        std::string name = ident();
        if (name.empty()) return false;
        if (c == '.')
            sel.Classes.push_back(name), spec += 10;
        else if (c == '#')
            sel.Id = name, spec += 100;
        else if (c == ':') {
            std::string p = LowerCaseAscii(name);
            if (p != "link" && p != "visited") return false;
            sel.LinkOnly = true;
            spec += 10;
        } else {
            return false;
        }
    }
    return !s.empty();
}

struct NamedColour {
    std::string_view name;
    THtColor rgb; // 0xRRGGBB
};

constexpr NamedColour kColours[] = {
    {"aqua", 0x00FFFF},      {"black", 0x000000},     {"blue", 0x0000FF},
    {"fuchsia", 0xFF00FF},   {"gray", 0x808080},      {"grey", 0x808080},
    {"green", 0x008000},     {"lime", 0x00FF00},      {"maroon", 0x800000},
    {"navy", 0x000080},      {"olive", 0x808000},     {"purple", 0x800080},
    {"red", 0xFF0000},       {"silver", 0xC0C0C0},    {"teal", 0x008080},
    {"white", 0xFFFFFF},     {"yellow", 0xFFFF00},    {"orange", 0xFFA500},
    {"brown", 0xA52A2A},     {"pink", 0xFFC0CB},      {"gold", 0xFFD700},
    {"beige", 0xF5F5DC},     {"ivory", 0xFFFFF0},     {"khaki", 0xF0E68C},
    {"darkblue", 0x00008B},  {"darkred", 0x8B0000},   {"darkgreen", 0x006400},
    {"lightgrey", 0xD3D3D3}, {"lightgray", 0xD3D3D3}, {"darkgray", 0xA9A9A9},
    {"darkgrey", 0xA9A9A9},  {"lightblue", 0xADD8E6}, {"lightyellow", 0xFFFFE0},
    {"cyan", 0x00FFFF},      {"magenta", 0xFF00FF},   {"violet", 0xEE82EE},
    {"indigo", 0x4B0082},    {"wheat", 0xF5DEB3},     {"tan", 0xD2B48C},
    {"crimson", 0xDC143C},   {"coral", 0xFF7F50},     {"salmon", 0xFA8072},
    {"skyblue", 0x87CEEB},   {"steelblue", 0x4682B4}, {"lavender", 0xE6E6FA},
    {"linen", 0xFAF0E6},     {"snow", 0xFFFAFA},      {"whitesmoke", 0xF5F5F5},
};

THtColor FromRgb(unsigned rgb) { // 0xRRGGBB -> 0x00BBGGRR
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

double ReadNumber(const char* text, char** end) {
    // Up to 15 digits make an integer m and a power 10^k that doubles hold
    // exactly, so m / 10^k is rounded once, as strtod rounds. Anything
    // else (spaces, exponents, hex, inf, more digits) goes to strtod.
    static const double kPow10[16] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long m = 0;
    int digits = 0, fraction = 0;
    // Past 15 digits strtod reads it: m stops growing there, so it cannot overflow.
    for (; *p >= '0' && *p <= '9'; ++p, ++digits)
        if (digits < 15) m = m * 10 + (*p - '0');
    if (*p == '.') {
        ++p;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits, ++fraction)
            if (digits < 15) m = m * 10 + (*p - '0');
    }
    // strtod takes an 'e' for an exponent only when digits follow ("1e3",
    // "2E-1"), not in "0.5em".
    bool exponent =
        (*p == 'e' || *p == 'E') && ((p[1] >= '0' && p[1] <= '9') ||
                                     ((p[1] == '+' || p[1] == '-') && p[2] >= '0' && p[2] <= '9'));
    if (digits == 0 || digits > 15 || exponent || *p == 'x' || *p == 'X')
        return std::strtod(text, end);
    *end = const_cast<char*>(p);
    double v = static_cast<double>(m) / kPow10[fraction];
    return negative ? -v : v;
}

std::vector<THtDecl> ParseDeclarations(std::string_view text) {
    std::vector<THtDecl> out;
    std::string s = StripComments(text);
    size_t i = 0;
    while (i < s.size() && out.size() < 256) {
        size_t end = s.find(';', i);
        if (end == std::string::npos) end = s.size();
        std::string_view d(s.data() + i, end - i);
        i = end + 1;
        size_t colon = d.find(':');
        if (colon == std::string_view::npos) continue;
        THtDecl decl;
        decl.Property = LowerCaseAscii(Trim(d.substr(0, colon)));
        std::string_view v = Trim(d.substr(colon + 1));
        size_t bang = v.find('!');
        if (bang != std::string_view::npos) {
            decl.Important = LowerCaseAscii(Trim(v.substr(bang + 1))) == "important";
            v = Trim(v.substr(0, bang));
        }
        decl.Value = std::string(v);
        if (!decl.Property.empty() && !decl.Value.empty()) out.push_back(std::move(decl));
    }
    return out;
}

void ParseStyleSheet(std::string_view text, std::vector<THtRule>& rules) {
    std::string s = StripComments(text);
    size_t i = 0;
    while (i < s.size() && rules.size() < htMaxRules) {
        size_t open = s.find('{', i);
        if (open == std::string::npos) break;
        std::string_view prelude = Trim(std::string_view(s).substr(i, open - i));
        // Skip HTML comment markers that hide the sheet from old browsers.
        while (prelude.substr(0, 4) == "<!--" || prelude.substr(0, 3) == "-->") {
            prelude = Trim(prelude.substr(prelude[0] == '<' ? 4 : 3));
        }
        // The block ends at the matching brace (at-rules may nest blocks).
        int depth = 0;
        size_t close = open;
        for (; close < s.size(); ++close) {
            if (s[close] == '{')
                ++depth;
            else if (s[close] == '}' && --depth == 0)
                break;
        }
        std::string_view body =
            std::string_view(s).substr(open + 1, close - std::min(close, open + 1));
        i = close + 1;
        if (prelude.empty() || prelude[0] == '@') continue; // @media and the like: not ours
        std::vector<THtDecl> decls = ParseDeclarations(body);
        size_t p = 0;
        while (p <= prelude.size()) {
            size_t comma = prelude.find(',', p);
            if (comma == std::string_view::npos) comma = prelude.size();
            std::string_view one = Trim(prelude.substr(p, comma - p));
            p = comma + 1;
            THtRule rule;
            bool ok = !one.empty();
            size_t q = 0;
            while (ok && q < one.size()) {
                while (q < one.size() && IsHtmlSpace(one[q]))
                    ++q;
                size_t st = q;
                while (q < one.size() && !IsHtmlSpace(one[q]))
                    ++q;
                if (q == st) break;
                THtSimpleSelector simple;
                ok = ParseSimple(one.substr(st, q - st), simple, rule.Specificity);
                if (ok) rule.Chain.push_back(std::move(simple));
            }
            if (!ok || rule.Chain.empty() || rule.Chain.size() > 16 || rules.size() >= htMaxRules)
                continue;
            rule.Order = static_cast<int>(rules.size());
            rule.Decls = decls;
            rules.push_back(std::move(rule));
        }
    }
}

bool ParseColour(std::string_view text, THtColor& colour) {
    std::string_view t = Trim(text);
    if (t.empty()) return false;
    std::string low = LowerCaseAscii(t);
    if (IsAsciiLetter(low[0])) // names start with a letter, "#fff" and "fff" need no look
        for (const auto& c : kColours)
            if (std::string_view(low) == c.name) {
                colour = FromRgb(c.rgb);
                return true;
            }
    if (low.compare(0, 4, "rgb(") == 0) {
        unsigned v[3] = {0, 0, 0};
        const char* p = low.c_str() + 4;
        for (int k = 0; k < 3; ++k) {
            char* e = nullptr;
            double d = ReadNumber(p, &e);
            if (e == p) return false;
            p = e;
            while (*p == ' ')
                ++p;
            if (*p == '%') d = d * 255 / 100, ++p;
            v[k] = static_cast<unsigned>(std::clamp(d, 0.0, 255.0) + 0.5);
            while (*p == ' ' || *p == ',')
                ++p;
        }
        colour = v[0] | (v[1] << 8) | (v[2] << 16);
        return true;
    }
    if (low[0] == '#') low.erase(0, 1);
    for (char c : low)
        if (Hex(c) < 0) return false;
    unsigned rgb = 0;
    if (low.size() == 3) {
        for (char c : low)
            rgb = rgb * 256 + static_cast<unsigned>(Hex(c) * 17);
    } else if (low.size() == 6) {
        for (char c : low)
            rgb = rgb * 16 + static_cast<unsigned>(Hex(c));
    } else {
        return false;
    }
    colour = FromRgb(rgb);
    return true;
}

THtLength ParseLength(std::string_view text) {
    THtLength l;
    std::string t = LowerCaseAscii(Trim(text));
    if (std::string_view(t) == "auto") {
        l.Unit = THtLength::Auto;
        return l;
    }
    if (t.empty()) return l;
    char* end = nullptr;
    double v = ReadNumber(t.c_str(), &end);
    if (end == t.c_str()) return l;
    if (!(v > -1e6 && v < 1e6)) return l; // also rejects NaN
    std::string_view unit = Trim(end);
    l.Value = v;
    l.Unit = THtLength::Px;
    if (unit.empty() || unit == "px") {
    } else if (unit == "pt")
        l.Value = v * 96 / 72;
    else if (unit == "pc")
        l.Value = v * 16;
    else if (unit == "in")
        l.Value = v * 96;
    else if (unit == "cm")
        l.Value = v * 96 / 2.54;
    else if (unit == "mm")
        l.Value = v * 96 / 25.4;
    else if (unit == "em")
        l.Unit = THtLength::Em;
    else if (unit == "ex")
        l.Unit = THtLength::Em, l.Value = v / 2;
    else if (unit == "%")
        l.Unit = THtLength::Percent;
    else
        l.Unit = THtLength::None;
    return l;
}
