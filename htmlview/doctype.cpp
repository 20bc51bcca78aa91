// Document modes (see ModeOfDoctype in dom.h): the doctype's name and
// identifiers read, then compared with the list of old public identifiers
// that browsers keep for choosing the quirks mode.
#include <iterator>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "htmlview/dom.h"

namespace {

// Public identifiers that choose the quirks mode when they start one.
constexpr std::string_view kQuirkyPrefixes[] = {
    "+//silmaril//dtd html pro v0r11 19970101//",
    "-//as//dtd html 3.0 aswedit + extensions//",
    "-//advasoft ltd//dtd html 3.0 aswedit + extensions//",
    "-//ietf//dtd html 2.0 level 1//",
    "-//ietf//dtd html 2.0 level 2//",
    "-//ietf//dtd html 2.0 strict level 1//",
    "-//ietf//dtd html 2.0 strict level 2//",
    "-//ietf//dtd html 2.0 strict//",
    "-//ietf//dtd html 2.0//",
    "-//ietf//dtd html 2.1e//",
    "-//ietf//dtd html 3.0//",
    "-//ietf//dtd html 3.2 final//",
    "-//ietf//dtd html 3.2//",
    "-//ietf//dtd html 3//",
    "-//ietf//dtd html level 0//",
    "-//ietf//dtd html level 1//",
    "-//ietf//dtd html level 2//",
    "-//ietf//dtd html level 3//",
    "-//ietf//dtd html strict level 0//",
    "-//ietf//dtd html strict level 1//",
    "-//ietf//dtd html strict level 2//",
    "-//ietf//dtd html strict level 3//",
    "-//ietf//dtd html strict//",
    "-//ietf//dtd html//",
    "-//metrius//dtd metrius presentational//",
    "-//microsoft//dtd internet explorer 2.0 html strict//",
    "-//microsoft//dtd internet explorer 2.0 html//",
    "-//microsoft//dtd internet explorer 2.0 tables//",
    "-//microsoft//dtd internet explorer 3.0 html strict//",
    "-//microsoft//dtd internet explorer 3.0 html//",
    "-//microsoft//dtd internet explorer 3.0 tables//",
    "-//netscape comm. corp.//dtd html//",
    "-//netscape comm. corp.//dtd strict html//",
    "-//o'reilly and associates//dtd html 2.0//",
    "-//o'reilly and associates//dtd html extended 1.0//",
    "-//o'reilly and associates//dtd html extended relaxed 1.0//",
    "-//sq//dtd html 2.0 hotmetal + extensions//",
    "-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//",
    "-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//",
    "-//spyglass//dtd html 2.0 extended//",
    "-//sun microsystems corp.//dtd hotjava html//",
    "-//sun microsystems corp.//dtd hotjava strict html//",
    "-//w3c//dtd html 3 1995-03-24//",
    "-//w3c//dtd html 3.2 draft//",
    "-//w3c//dtd html 3.2 final//",
    "-//w3c//dtd html 3.2//",
    "-//w3c//dtd html 3.2s draft//",
    "-//w3c//dtd html 4.0 frameset//",
    "-//w3c//dtd html 4.0 transitional//",
    "-//w3c//dtd html experimental 19960712//",
    "-//w3c//dtd html experimental 970421//",
    "-//w3c//dtd w3 html//",
    "-//w3o//dtd w3 html 3.0//",
    "-//webtechs//dtd mozilla html 2.0//",
    "-//webtechs//dtd mozilla html//",
};

// substr stops at the end of s, so an s shorter than the prefix compares unequal and nothing is
// read past it.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool Space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

} // namespace

// Reads the doctype from left to right with one index, i, and then judges the identifiers found. A
// doctype that breaks the expected form on the way gives hmQuirks at once, while a plain "doctype
// html" has no identifiers to judge and ends as hmStandards.
THtMode ModeOfDoctype(std::string_view d) {
    // The literals and the prefix table are in lower case, so the whole text is lowered once. s,
    // pub and sys are views into t, which must therefore stay unchanged until the end.
    std::string t = LowerCaseAscii(d);
    std::string_view s(t);
    size_t i = 0;
    if (!StartsWith(s, "doctype")) return hmQuirks;
    // The length of "doctype". Space after it is optional, so "doctypehtml" also yields the name
    // "html".
    i = 7;
    while (i < s.size() && Space(s[i]))
        ++i;
    size_t nameStart = i;
    while (i < s.size() && !Space(s[i]))
        ++i;
    // A missing name is an empty one and ends here too.
    if (s.substr(nameStart, i - nameStart) != "html") return hmQuirks;
    while (i < s.size() && Space(s[i]))
        ++i;
    // Flags of their own, because an identifier written as "" is present though empty, and the
    // HTML 4.01 test below depends on presence.
    bool havePublic = false, haveSystem = false;
    std::string_view pub, sys;
    // A quoted identifier at i; false (the mode is quirks) when unquoted.
    auto quoted = [&](std::string_view& out) {
        while (i < s.size() && Space(s[i]))
            ++i;
        if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return false;
        // The opening quote decides which one closes, so the other kind may stand inside the
        // identifier.
        char q = s[i++];
        size_t close = s.find(q, i);
        if (close == std::string_view::npos) return false;
        out = s.substr(i, close - i);
        // Past the closing quote, where the next identifier is looked for.
        i = close + 1;
        return true;
    };
    if (StartsWith(s.substr(i), "public")) {
        i += 6;
        if (!quoted(pub)) return hmQuirks;
        havePublic = true;
        // Trailing space must go first, or it would be taken for a system identifier that lacks
        // its quotes.
        while (i < s.size() && Space(s[i]))
            ++i;
        if (i < s.size()) {
            if (!quoted(sys)) return hmQuirks;
            // Text after the system identifier is not looked at, here or in the branch below.
            haveSystem = true;
        }
    } else if (StartsWith(s.substr(i), "system")) {
        i += 6;
        if (!quoted(sys)) return hmQuirks;
        haveSystem = true;
    } else if (i < s.size()) {
        return hmQuirks; // something else after the name
    }
    if (havePublic) {
        // These three must match whole, unlike the table's entries, which need only start the
        // identifier.
        if (pub == "-//w3o//dtd w3 html strict 3.0//en//" ||
            pub == "-/w3c/dtd html 4.0 transitional/en" || pub == "html")
            return hmQuirks;
        // What follows the prefix, such as the language in "-//w3c//dtd html 3.2//en", plays no
        // part.
        for (std::string_view p : kQuirkyPrefixes)
            if (StartsWith(pub, p)) return hmQuirks;
        bool html401 = StartsWith(pub, "-//w3c//dtd html 4.01 frameset//") ||
                       StartsWith(pub, "-//w3c//dtd html 4.01 transitional//");
        // Must come before the next test, which takes HTML 4.01 as well: without a system
        // identifier these doctypes give quirks, with one only limited quirks. The XHTML 1.0 ones
        // give limited quirks either way.
        if (html401 && !haveSystem) return hmQuirks;
        if (StartsWith(pub, "-//w3c//dtd xhtml 1.0 frameset//") ||
            StartsWith(pub, "-//w3c//dtd xhtml 1.0 transitional//") || html401)
            return hmLimitedQuirks;
    }
    if (haveSystem && sys == "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd")
        return hmQuirks;
    return hmStandards;
}
