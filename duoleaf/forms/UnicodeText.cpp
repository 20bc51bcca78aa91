// UTF-8 and UTF-16 conversions (see UnicodeText.h).
#include "duoleaf/forms/UnicodeText.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The character at s[i], its length in bytes in n; kReplacement and n = 1
// for a byte that starts no valid sequence (overlong forms, surrogates and
// values above U+10FFFF included).
char32_t NextUtf8(std::string_view s, size_t i, size_t& n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    n = 1;
    if (c < 0x80) return c;
    // The top bits of the lead byte give the number of continuation bytes; a stray 0x80..0xBF, or
    // 0xF8 and up, gives 0.
    size_t more = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
    if (more == 0 || i + more >= s.size()) return kReplacement;
    // Keeps the lead byte's payload bits: mask 0x1F, 0x0F or 0x07 for more = 1, 2 or 3.
    char32_t cp = c & (0x3F >> more);
    for (size_t k = 1; k <= more; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        // n is still 1, so the caller resumes right after the lead byte and what follows survives:
        // E2 41 42 gives U+FFFD, 'A', 'B'.
        if ((d >> 6) != 2) return kReplacement;
        cp = (cp << 6) | (d & 0x3F);
    }
    // The smallest value that needs each length, indexed by more: C0 80 decodes to 0, below 0x80,
    // and is refused.
    static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    n = more + 1;
    return cp;
}

// Checks nothing itself: cp must be at most 0x10FFFF and no surrogate, which Utf16ToUtf8 ensures.
void PutUtf8(std::string& s, char32_t cp) {
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string w;
    // Enough for any input, as a surrogate pair comes from four bytes and any other unit from at
    // least one.
    w.reserve(s.size());
    for (size_t i = 0, n = 0; i < s.size(); i += n) {
        char32_t cp = NextUtf8(s, i, n);
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten 0x200 make the pair D83D
            // DE00.
            cp -= 0x10000;
            w.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            w.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            w.push_back(static_cast<char16_t>(cp));
        }
    }
    return w;
}

std::string Utf16ToUtf8(std::u16string_view w) {
    std::string s;
    s.reserve(w.size());
    for (size_t i = 0; i < w.size(); ++i) {
        char32_t cp = w[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 &&
            w[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner; only this unit is consumed, so the next is still
            // read on its own.
            cp = kReplacement;
        }
        PutUtf8(s, cp);
    }
    return s;
}
