// Character set detection and conversion (see charset.h).
#include "htmlview/charset.h"

#include <algorithm>
#include <string_view>

#include "base/ascii.h"
#include "htmlview/tokenizer.h"

namespace {

// Works out how a page's bytes are encoded and rewrites them as single-byte text. Detection tries
// byte-order marks, then a declaration, then the bytes themselves; conversion runs detection
// itself, so it takes the raw bytes. Both share one UTF-8 decoder but treat its 0 differently:
// when guessing, it rules UTF-8 out, while in conversion it costs only a single byte its decoding.
bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::string_view(s).substr(0, prefix.size()) == prefix;
}

// Length of the valid UTF-8 sequence at s[i] and its code point; 0 when the
// bytes there start none (overlong forms and surrogates included).
size_t Utf8At(std::string_view s, size_t i, unsigned& cp) {
    // Where char is signed, a byte such as 0xE2 would turn negative and miss the range tests
    // below, hence the cast.
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned c = b(i);
    size_t n;
    unsigned min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2, min = 0x80, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, min = 0x800, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    if (s.size() - i < n) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // The lead byte alone cannot rule out everything: E0 80 80 decodes to 0, below the minimum of
    // 0x800, and F4 90 80 80 to 0x110000.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// The charset a <meta> among the first 1024 bytes declares, lower case;
// empty when none does.
std::string DeclaredCharset(const std::string& bytes) {
    std::string head = LowerCaseAscii(std::string_view(bytes).substr(0, 1024));
    size_t meta = 0;
    while ((meta = head.find("<meta", meta)) != std::string::npos) {
        size_t end = head.find('>', meta);
        // An unclosed tag runs to the end of the searched text, which also ends the outer loop on
        // its next search.
        if (end == std::string::npos) end = head.size();
        size_t at = head.find("charset", meta);
        if (at != std::string::npos && at < end) {
            size_t i = at + 7;
            while (i < end &&
                   (head[i] == ' ' || head[i] == '\t' || head[i] == '\n' || head[i] == '\r'))
                ++i;
            if (i < end && head[i] == '=') {
                ++i;
                while (i < end && (head[i] == ' ' || head[i] == '"' || head[i] == '\''))
                    ++i;
                size_t j = i;
                // The value stops at the first character outside this set, so charset="UTF-8"
                // yields utf-8 without its closing quote.
                while (j < end && (IsAsciiLetter(head[j]) || IsAsciiDigit(head[j]) ||
                                   head[j] == '-' || head[j] == '_' || head[j] == ':'))
                    ++j;
                if (j > i) return head.substr(i, j - i);
            }
        }
        meta = end;
    }
    return "";
}

std::string FromUtf16(std::string_view s, bool bigEndian) {
    std::string out;
    out.reserve(s.size() / 2);
    auto unit = [&](size_t i) {
        unsigned a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    // An odd byte at the end forms no unit and is dropped.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        unsigned u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < s.size()) {
            unsigned low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out += '?'; // beyond the basic plane: no Windows-1252 byte
                // Together with the loop's own step this passes both halves, so a surrogate pair
                // gives one '?', not two.
                i += 2;
                continue;
            }
        }
        out += u >= 0xD800 && u <= 0xDFFF ? '?' : UnicodeToWindows1252(u);
    }
    return out;
}

} // namespace

THtCharset DetectCharset(const std::string& bytes) {
    if (StartsWith(bytes, "\xEF\xBB\xBF")) return csUtf8;
    if (StartsWith(bytes, "\xFF\xFE")) return csUtf16LE;
    if (StartsWith(bytes, "\xFE\xFF")) return csUtf16BE;
    std::string declared = DeclaredCharset(bytes);
    if (declared == "utf-8" || declared == "utf8") return csUtf8;
    // Any other declared name settles the matter, even if the bytes would pass as UTF-8.
    if (!declared.empty()) return csWindows1252;
    // Undeclared: Windows-1252 text almost never forms valid multi-byte
    // UTF-8 sequences, so text that does and has no invalid byte is UTF-8.
    bool multiByte = false;
    std::string_view s(bytes);
    for (size_t i = 0; i < s.size();) {
        unsigned cp;
        size_t n = Utf8At(s, i, cp);
        if (n == 0) return csWindows1252;
        // Pure ASCII leaves this false and is reported as Windows-1252, which spares it a
        // conversion that would change nothing.
        multiByte |= n > 1;
        i += n;
    }
    return multiByte ? csUtf8 : csWindows1252;
}

std::string ToWindows1252(std::string bytes) {
    switch (DetectCharset(bytes)) {
    case csWindows1252:
        return bytes;
    case csUtf16LE:
        return FromUtf16(std::string_view(bytes).substr(2), false);
    case csUtf16BE:
        return FromUtf16(std::string_view(bytes).substr(2), true);
    case csUtf8:
        break;
    }
    std::string_view s(bytes);
    // Left in, the mark would decode as U+FEFF and add a character to the start of the text.
    if (StartsWith(bytes, "\xEF\xBB\xBF")) s.remove_prefix(3);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned cp;
        size_t n = Utf8At(s, i, cp);
        if (n == 0) {
            // Reached when a mark or declaration promised UTF-8, since neither has the bytes
            // checked. Advancing by one byte lets decoding resume at the next valid sequence.
            out += s[i++];
            continue;
        }
        out += n == 1 ? static_cast<char>(cp) : UnicodeToWindows1252(cp);
        i += n;
    }
    return out;
}
