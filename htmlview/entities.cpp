// Character references: the named entities of the era's HTML that Windows-1252
// can show, numeric references, and the mapping from Unicode.
#include <algorithm>
#include <cstring>

#include "base/ascii.h"
#include "htmlview/tokenizer.h"

namespace {

// Turns HTML character references into single Windows-1252 bytes. DecodeReferences walks the text
// once, copies the stretches between ampersands as they are, and reads what follows each '&' as a
// number or as a name looked up in a sorted table. Both ways end in a Unicode code point that
// UnicodeToWindows1252 narrows to one byte, with '?' where none fits. An '&' that starts no known
// reference stays in the text.
struct Named {
    std::string_view name;
    // A Unicode code point, not the output byte: "euro" holds 0x20AC and becomes 0x80 only in
    // UnicodeToWindows1252.
    unsigned code;
};

// Sorted by name (byte order) for binary search.
constexpr Named kNamed[] = {
    {"AElig", 198},     {"Aacute", 193},    {"Acirc", 194},     {"Agrave", 192},
    {"Aring", 197},     {"Atilde", 195},    {"Auml", 196},      {"Ccedil", 199},
    {"Dagger", 0x2021}, {"ETH", 208},       {"Eacute", 201},    {"Ecirc", 202},
    {"Egrave", 200},    {"Euml", 203},      {"Iacute", 205},    {"Icirc", 206},
    {"Igrave", 204},    {"Iuml", 207},      {"Ntilde", 209},    {"OElig", 0x152},
    {"Oacute", 211},    {"Ocirc", 212},     {"Ograve", 210},    {"Oslash", 216},
    {"Otilde", 213},    {"Ouml", 214},      {"Scaron", 0x160},  {"THORN", 222},
    {"Uacute", 218},    {"Ucirc", 219},     {"Ugrave", 217},    {"Uuml", 220},
    {"Yacute", 221},    {"Yuml", 0x178},    {"aacute", 225},    {"acirc", 226},
    {"acute", 180},     {"aelig", 230},     {"agrave", 224},    {"amp", 38},
    {"apos", 39},       {"aring", 229},     {"atilde", 227},    {"auml", 228},
    {"bdquo", 0x201E},  {"brvbar", 166},    {"bull", 0x2022},   {"ccedil", 231},
    {"cedil", 184},     {"cent", 162},      {"circ", 0x2C6},    {"copy", 169},
    {"curren", 164},    {"dagger", 0x2020}, {"deg", 176},       {"divide", 247},
    {"eacute", 233},    {"ecirc", 234},     {"egrave", 232},    {"emsp", 0x2003},
    {"ensp", 0x2002},   {"eth", 240},       {"euml", 235},      {"euro", 0x20AC},
    {"fnof", 0x192},    {"frac12", 189},    {"frac14", 188},    {"frac34", 190},
    {"gt", 62},         {"hellip", 0x2026}, {"iacute", 237},    {"icirc", 238},
    {"iexcl", 161},     {"igrave", 236},    {"iquest", 191},    {"iuml", 239},
    {"laquo", 171},     {"ldquo", 0x201C},  {"lsaquo", 0x2039}, {"lsquo", 0x2018},
    {"lt", 60},         {"macr", 175},      {"mdash", 0x2014},  {"micro", 181},
    {"middot", 183},    {"nbsp", 160},      {"ndash", 0x2013},  {"not", 172},
    {"ntilde", 241},    {"oacute", 243},    {"ocirc", 244},     {"oelig", 0x153},
    {"ograve", 242},    {"ordf", 170},      {"ordm", 186},      {"oslash", 248},
    {"otilde", 245},    {"ouml", 246},      {"para", 182},      {"permil", 0x2030},
    {"plusmn", 177},    {"pound", 163},     {"quot", 34},       {"raquo", 187},
    {"rdquo", 0x201D},  {"reg", 174},       {"rsaquo", 0x203A}, {"rsquo", 0x2019},
    {"sbquo", 0x201A},  {"scaron", 0x161},  {"sect", 167},      {"shy", 173},
    {"sup1", 185},      {"sup2", 178},      {"sup3", 179},      {"szlig", 223},
    {"thinsp", 0x2009}, {"thorn", 254},     {"tilde", 0x2DC},   {"times", 215},
    {"trade", 0x2122},  {"uacute", 250},    {"ucirc", 251},     {"ugrave", 249},
    {"uml", 168},       {"uuml", 252},      {"yacute", 253},    {"yen", 165},
    {"yuml", 255},
};

// Unicode of the bytes 0x80..0x9F in Windows-1252 (0 where undefined).
constexpr unsigned kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Digits count because names such as "frac12" and "sup2" contain them.
bool IsAlnum(char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c);
}
bool IsHexDigit(char c) {
    return IsAsciiDigit(c) || (LowerAscii(c) >= 'a' && LowerAscii(c) <= 'f');
}

} // namespace

// Gives '?' for whatever has no byte, zero included. ASCII and 0xA0..0xFF map to themselves; the
// rest is searched in kHigh, where the index is the offset from 0x80: 0x2014 stands at index 23
// and gives 0x97.
char UnicodeToWindows1252(unsigned cp) {
    if (cp == 0) return '?';
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    // Control codes 0x80..0x9F are read as their Windows-1252 meaning, as
    // pages of the era wrote them.
    if (cp >= 0x80 && cp <= 0x9F) return kHigh[cp - 0x80] ? static_cast<char>(cp) : '?';
    // The zeros that mark undefined bytes cannot match here, since a cp of 0 has already returned.
    for (unsigned i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
    // The en, em and thin spaces have no byte of their own, so they become a plain space instead
    // of '?'.
    if (cp == 0x2002 || cp == 0x2003 || cp == 0x2009) return ' ';
    return '?';
}

// Decoded output is not read again, so "&amp;lt;" gives the text "&lt;" and not "<".
std::string DecodeReferences(std::string_view s) {
    size_t i = s.find('&');
    if (i == std::string_view::npos) return std::string(s);
    std::string out;
    // Enough for the whole result, as a reference is always longer than the one byte it becomes.
    out.reserve(s.size());
    out.append(s.data(), i);
    while (i < s.size()) {
        if (s[i] != '&') { // the run up to the next reference at once
            size_t amp = s.find('&', i);
            if (amp == std::string_view::npos) amp = s.size();
            out.append(s.data() + i, amp - i);
            i = amp;
            continue;
        }
        size_t j = i + 1;
        if (j < s.size() && s[j] == '#') {
            ++j;
            bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
            if (hex) ++j;
            size_t start = j;
            unsigned long v = 0;
            // Eight digits at most keep v within 32 bits even in hex (0xFFFFFFFF); further digits
            // stay in the text.
            while (j < s.size() && j - start < 8 && (hex ? IsHexDigit(s[j]) : IsAsciiDigit(s[j]))) {
                char d = s[j];
                // Digits sort before letters in ASCII, so the test against '9' tells them apart.
                // "&#x41;" gives 4 * 16 + 1 = 65, an 'A'.
                v = v * (hex ? 16 : 10) +
                    static_cast<unsigned>(d <= '9' ? d - '0' : LowerAscii(d) - 'a' + 10);
                ++j;
            }
            if (j == start) { // "&#" with no digits: literal
                out += '&';
                ++i;
                continue;
            }
            if (j < s.size() && s[j] == ';') ++j;
            // Numbers past the last Unicode code point are passed as 0 and so come out as '?'.
            out += UnicodeToWindows1252(v > 0x10FFFF ? 0 : static_cast<unsigned>(v));
            i = j;
            continue;
        }
        size_t start = j;
        // Ten characters are more than the longest name in the table needs, and they bound the
        // prefixes tried below.
        while (j < s.size() && j - start < 10 && IsAlnum(s[j]))
            ++j;
        std::string_view name = s.substr(start, j - start);
        // Longest known prefix, so "&copy2000" and "&amp" without ';' read
        // as browsers read them.
        bool found = false;
        // For "copy2000" the lengths 8 down to 5 fail and 4 matches, leaving "2000" as text. The
        // shortest names, "gt" and "lt", have two letters, so shorter prefixes are not tried.
        for (size_t len = name.size(); len >= 2 && !found; --len) {
            std::string_view n = name.substr(0, len);
            // Relies on kNamed staying in byte order, capitals before small letters; a misplaced
            // entry could be missed. Case matters: "Dagger" and "dagger" are different characters.
            auto it =
                std::lower_bound(std::begin(kNamed), std::end(kNamed), n,
                                 [](const Named& a, std::string_view b) { return a.name < b; });
            if (it != std::end(kNamed) && it->name == n) {
                out += UnicodeToWindows1252(it->code);
                i = start + len;
                // The ';' belongs to the reference only when the whole run was the name:
                // "&copy2000;" keeps its semicolon.
                if (len == name.size() && i < s.size() && s[i] == ';') ++i;
                found = true;
            }
        }
        // Only the '&' is written and stepped over, which keeps the loop moving; the next pass
        // copies the rest, so "AT&T" comes out unchanged.
        if (!found) {
            out += '&';
            ++i;
        }
    }
    return out;
}
