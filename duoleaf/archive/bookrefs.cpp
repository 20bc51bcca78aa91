// bookrefs: resolving a page's references (see bookrefs.h).
#include "duoleaf/archive/bookrefs.h"

namespace {

// Turns a reference written on a page into the names to look up. The reference is joined to the
// page's folder, split at slashes to drop dot segments, glued together again and only then
// unescaped. For "sub/page.html" and "../images/up.png" the joined path is "sub/../images/up.png",
// ".." removes "sub", and "images/up.png" remains.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Decoded(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie within the string; a "%" without two hex digits after it is copied
        // as it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                r += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

} // namespace

std::string ResolveBookReference(const std::string& pageName, const std::string& reference) {
    if (reference.find_first_of("\\:") != std::string::npos) return reference;
    std::string path = reference.substr(0, reference.find('?'));
    std::string joined;
    if (!path.empty() && path[0] == '/') {
        joined = path;
    } else {
        const size_t slash = pageName.rfind('/');
        joined =
            (slash == std::string::npos ? std::string() : pageName.substr(0, slash + 1)) + path;
    }
    // The segments, with "." and ".." taken out.
    std::vector<std::string> segments;
    size_t from = 0;
    for (;;) {
        const size_t to = joined.find('/', from);
        const std::string segment =
            joined.substr(from, to == std::string::npos ? std::string::npos : to - from);
        const bool last = to == std::string::npos;
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
            // A closing "." or ".." names a folder, so an empty last segment keeps the slash:
            // "a/b/.." gives "a/".
            if (last) segments.emplace_back();
        } else if (segment == ".") {
            // An empty segment from a leading or doubled slash is dropped; only a last one is
            // kept.
            if (last) segments.emplace_back();
        } else if (!segment.empty() || last) {
            segments.push_back(segment);
        }
        if (last) break;
        from = to + 1;
    }
    std::string resolved;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) resolved += '/';
        resolved += segments[i];
    }
    // A name ending in "/" names a folder, never a member.
    return Decoded(resolved);
}

std::vector<std::string> BookReferenceNames(const std::string& pageName,
                                            const std::string& reference) {
    std::vector<std::string> names{ResolveBookReference(pageName, reference)};
    if (names[0] != reference) names.push_back(reference);
    return names;
}
