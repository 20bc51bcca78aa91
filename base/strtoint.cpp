// Whole numbers from text (see strtoint.h).
#include "base/strtoint.h"

namespace {

// Reads a number in one pass: blanks, sign, base prefix, then digits gathered in 64 bits and held
// against a ceiling after each one, so the sum cannot overflow however long the text.
// ParseInt32Trimmed only cuts the end and leaves the rest to ParseInt32.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::optional<int32_t> ParseInt32(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches empty text, a lone sign and a bare prefix such as "0x".
    if (i == s.size()) return std::nullopt;
    // The decimal ceiling is one above INT32_MAX because the sign is applied later: 2147483648
    // passes the loop, then is refused at the end unless it was negative.
    const int64_t ceiling = base == 16 ? int64_t(UINT32_MAX) : int64_t(INT32_MAX) + 1;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * base + digit;
        if (v > ceiling) return std::nullopt;
    }
    if (base == 16) {
        // 32 bits as they stand; a sign negates the pattern.
        const uint32_t bits = uint32_t(v);
        return int32_t(negative ? 0u - bits : bits);
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return int32_t(v);
}

std::optional<int32_t> ParseInt32Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return ParseInt32(s);
}
