// Web link checks (see weblink.h).
#include "base/weblink.h"

namespace {

// Judges links by their text, without decoding or storing anything. IsSafeWebLink tests the length
// and every byte first, then cuts off the scheme and gives the remainder to IsHttpRest or
// IsMailtoRest, which split it and pass each part to the small host, port and address checks;
// IsWebOrMailLink looks at the scheme alone. Prefixes given to StartsWithNoCase must be in lower
// case, as only the link's letters are folded.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Bytes no address may hold anywhere: they end an address in a command
// line, quote it, or are read as a path or a pipe by a shell.
bool IsForbidden(char c) {
    // Unsigned, so that bytes from 0x80 up do not turn negative and fall under the 0x20 test where
    // char is signed.
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return true;
    switch (c) {
    case '\\':
    case '"':
    case '<':
    case '>':
    case '`':
    case '|':
    case '^':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

// A DNS name or a dotted IPv4 address: labels of letters, digits, '-'
// and '_', not starting or ending with '-', one trailing dot allowed.
bool IsHostName(std::string_view h) {
    if (h.empty() || h.size() > 253) return false;
    // Only one dot is dropped: "a.." still ends in an empty label and fails, and "." alone becomes
    // empty and fails in the loop.
    if (h.back() == '.') h.remove_suffix(1);
    size_t start = 0;
    // The test is <= so that an empty label after a last dot is still looked at; for "a.b" start
    // goes 0, 2, 4 and the loop ends.
    while (start <= h.size()) {
        size_t end = h.find('.', start);
        if (end == std::string_view::npos) end = h.size();
        std::string_view label = h.substr(start, end - start);
        if (label.empty() || label.size() > 63) return false;
        if (label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!IsAsciiAlnum(c) && c != '-' && c != '_') return false;
        start = end + 1;
    }
    return true;
}

bool IsIPv6Literal(std::string_view h) {
    // The shortest form is "[::]", four characters.
    if (h.size() < 4 || h.front() != '[' || h.back() != ']') return false;
    h = h.substr(1, h.size() - 2);
    bool colon = false;
    for (char c : h) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (c == ':')
            colon = true;
        else if (!hex && c != '.')
            return false;
    }
    return colon;
}

bool IsPort(std::string_view p) {
    // Five digits at most keep v within 99999, so it cannot overflow; 0 and 65536 then fail the
    // range test.
    if (p.empty() || p.size() > 5) return false;
    unsigned v = 0;
    for (char c : p) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return v >= 1 && v <= 65535;
}

// After "http:" or "https:": "//" authority, then a path, query or
// fragment or nothing.
bool IsHttpRest(std::string_view rest) {
    if (rest.substr(0, 2) != "//") return false;
    rest.remove_prefix(2);
    size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        // After the bracket comes nothing or a port: "[::1]:80" leaves ":80". IPv6 has to be split
        // here, before the search for a colon below, which would stop inside the address.
        if (!after.empty() && (after.front() != ':' || !IsPort(after.substr(1)))) return false;
        return IsIPv6Literal(host);
    }
    size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
        // The split is at the first colon, so "host:80:90" hands "80:90" to IsPort and fails, as
        // does "host:" with its empty port.
        if (!IsPort(authority.substr(colon + 1))) return false;
        host = authority.substr(0, colon);
    }
    return IsHostName(host);
}

bool IsMailAddress(std::string_view a) {
    size_t at = a.find('@');
    // Refuses a missing '@', an empty local part and an empty domain.
    if (at == 0 || at == std::string_view::npos || at + 1 >= a.size()) return false;
    if (a.find('@', at + 1) != std::string_view::npos) return false;
    for (char c : a.substr(0, at))
        if (c == '/' || c == ':') return false;
    return IsHostName(a.substr(at + 1));
}

// After "mailto:": one or more addresses separated by commas, then
// optional headers after '?'.
bool IsMailtoRest(std::string_view rest) {
    std::string_view to = rest.substr(0, rest.find('?'));
    if (to.empty()) return false;
    size_t start = 0;
    while (start <= to.size()) {
        size_t end = to.find(',', start);
        if (end == std::string_view::npos) end = to.size();
        if (!IsMailAddress(to.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

} // namespace

bool IsWebOrMailLink(std::string_view link) {
    return StartsWithNoCase(link, "http:") || StartsWithNoCase(link, "https:") ||
           StartsWithNoCase(link, "mailto:");
}

bool IsSafeWebLink(std::string_view link) {
    if (link.size() > MaxWebLinkLength) return false;
    for (char c : link)
        if (IsForbidden(c)) return false;
    if (StartsWithNoCase(link, "http:")) return IsHttpRest(link.substr(5));
    if (StartsWithNoCase(link, "https:")) return IsHttpRest(link.substr(6));
    if (StartsWithNoCase(link, "mailto:")) return IsMailtoRest(link.substr(7));
    return false;
}
