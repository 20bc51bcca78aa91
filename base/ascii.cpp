// ASCII case (see ascii.h).
#include "base/ascii.h"

// Folds and compares text byte by byte through LowerAscii and UpperAscii, with StartsWithTextAscii
// handing the front of s to SameTextAscii.
std::string LowerCaseAscii(std::string_view s) {
    std::string r(s);
    LowerCaseAsciiInPlace(r);
    return r;
}

std::string UpperCaseAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = UpperAscii(c);
    return r;
}

void LowerCaseAsciiInPlace(std::string& s) {
    for (char& c : s)
        c = LowerAscii(c);
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool StartsWithTextAscii(std::string_view s, std::string_view prefix) {
    // The size test comes first, so substr returns exactly prefix.size() bytes; an empty prefix
    // matches any s.
    return s.size() >= prefix.size() && SameTextAscii(s.substr(0, prefix.size()), prefix);
}
