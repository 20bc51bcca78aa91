// String and file-name helpers (see SysUtils.h).
#include "duoleaf/forms/SysUtils.h"

#include <cstdint>

namespace {
size_t NamePartStart(const std::string& path) {
    size_t p = path.find_last_of("\\:");
    return p == std::string::npos ? 0 : p + 1;
}
} // namespace

std::string ExtractFileName(const std::string& path) {
    return path.substr(NamePartStart(path));
}

std::string ExtractFilePath(const std::string& path) {
    return path.substr(0, NamePartStart(path));
}

std::string ExtractFileExt(const std::string& path) {
    size_t start = NamePartStart(path);
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start) return std::string();
    return path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    size_t start = NamePartStart(path);
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start) return path + ext;
    return path.substr(0, dot) + ext;
}

std::string LowerCaseAscii(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

std::string UpperCaseAscii(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

std::string IntToStr(long long v) {
    return std::to_string(v);
}

std::optional<int> TryStrToInt(const std::string& s) {
    size_t i = 0, n = s.size();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (i < n && blank(s[i]))
        ++i;
    while (n > i && blank(s[n - 1]))
        --n;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    if (i < n && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n) return std::nullopt;
    int64_t v = 0;
    for (; i < n; ++i) {
        char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * base + d;
        // Hexadecimal may spell a negative number by its bit pattern
        // (0xFFFFFFFF is -1), decimal may not leave the signed range.
        if (v > (base == 16 ? int64_t{0xFFFFFFFF} : int64_t{0x80000000})) return std::nullopt;
    }
    if (base == 16) {
        int32_t bits = static_cast<int32_t>(static_cast<uint32_t>(v));
        if (!negative) return bits;
        if (bits == INT32_MIN) return std::nullopt;
        return -bits;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return std::nullopt;
    return static_cast<int>(v);
}

int StrToIntDef(const std::string& s, int def) {
    auto v = TryStrToInt(s);
    return v ? *v : def;
}
