// Selectors (see selectors.h): the reader of selector lists, then the
// matching of chains and the matcher that files the rules.
#include "htmlview/selectors.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/ascii.h"
#include "htmlview/tokenizer.h"

namespace {

// --- reading ---

// What a compound turned out to be.
enum TRead { rdOk, rdNever, rdBad };

// A cursor (i_) moves once over a view of the text. Each method starts where the last one stopped
// and leaves i_ just past what it read. The three results differ in reach: rdBad makes
// ParseSelectorList refuse the whole list, while rdNever drops just the one selector that can
// match nothing. After rdNever the reading still goes on, since a mistake further along must turn
// it into rdBad.
class TSelectorReader {
  public:
    explicit TSelectorReader(std::string_view s) : s_(s) {}

    // One complex selector (compounds and combinators) up to the end.
    TRead Complex(std::vector<THtSimpleSelector>& chain, int& spec) {
        // Once rdNever is noted here it stays, unless a later compound is bad: "a:hover >" ends as
        // rdBad, not rdNever.
        TRead result = rdOk;
        Space();
        if (AtEnd()) return rdBad;
        // The first compound has nothing on its left, so its combinator is a filler. MatchFrom
        // returns at k == 0 before looking at it.
        THtCombinator next = cbDescendant;
        while (!AtEnd()) {
            THtSimpleSelector sel;
            // A combinator is kept with the compound on its right and tells how to reach the one
            // before it: "ul > li" gives ul, then li with cbChild.
            sel.Combinator = next;
            TRead r = Compound(sel, spec);
            if (r == rdBad) return rdBad;
            if (r == rdNever) result = rdNever;
            chain.push_back(std::move(sel));
            // MatchFrom recurses once per compound, so this limit also bounds its depth. The 33rd
            // compound makes the selector bad.
            if (chain.size() > 32) return rdBad;
            // Whitespace counts as a combinator only when no sign follows it, so it is remembered
            // here and the signs are looked at first: in "a > b" the space before '>' means
            // nothing.
            bool space = Space();
            if (AtEnd()) break;
            char c = s_[i_];
            if (c == '>' || c == '+' || c == '~') {
                next = c == '>' ? cbChild : c == '+' ? cbAdjacent : cbSibling;
                ++i_;
                Space();
                // A combinator must have a compound after it; "ul >" is bad.
                if (AtEnd()) return rdBad;
            } else if (space) {
                next = cbDescendant;
            } else {
                // Something that is neither a part of the compound nor a combinator touches it, as
                // the star in "a*" does.
                return rdBad;
            }
        }
        return result;
    }

  private:
    bool AtEnd() const { return i_ >= s_.size(); }
    // Tells whether it skipped anything, which Complex needs to tell "a b" from two compounds run
    // together.
    bool Space() {
        size_t at = i_;
        while (!AtEnd() && IsHtmlSpace(s_[i_]))
            ++i_;
        return i_ > at;
    }
    static bool NameChar(char c) {
        // Bytes from 0x80 up are name characters, so the multibyte characters of UTF-8 pass whole.
        // The cast is needed because char may be signed, and such bytes would then compare as
        // negative.
        return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    // An identifier, escapes read ("\:" is ':').
    std::string Ident() {
        std::string out;
        while (!AtEnd()) {
            char c = s_[i_];
            // The character after the backslash is taken as it is, even one that would otherwise
            // end the name. A backslash at the very end has nothing to escape and ends the name.
            // An empty result tells the caller that no name stood here.
            if (c == '\\' && i_ + 1 < s_.size()) {
                out += s_[i_ + 1];
                i_ += 2;
            } else if (NameChar(c)) {
                out += c;
                ++i_;
            } else {
                break;
            }
        }
        return out;
    }
    // The text up to the parenthesis that closes the one just read.
    bool Argument(std::string_view& arg) {
        // The caller has already read the opening parenthesis, hence 1. For ":not(:is(a))" the
        // argument is ":is(a)": the inner pair takes depth to 2 and back to 1, and the last
        // parenthesis brings it to 0 and is stepped over.
        int depth = 1;
        size_t start = i_;
        for (; i_ < s_.size(); ++i_) {
            if (s_[i_] == '(') ++depth;
            if (s_[i_] == ')' && --depth == 0) {
                arg = s_.substr(start, i_ - start);
                ++i_;
                return true;
            }
        }
        return false;
    }

    TRead Compound(THtSimpleSelector& sel, int& spec) {
        TRead result = rdOk;
        // Set once any part has been read. A compound without parts is bad, which catches the
        // second sign in "a > > b".
        bool any = false;
        if (!AtEnd() && s_[i_] == '*') {
            ++i_;
            // The star leaves Tag empty, which SimpleMatches takes as any element, and adds
            // nothing to the specificity.
            any = true;
        } else if (!AtEnd() && (IsAsciiLetter(s_[i_]) || s_[i_] == '_' || s_[i_] == '\\')) {
            // A type name can only come first, since letters after a later part are read as part
            // of that part's name. It is lowered so that it can be looked up in the tag table; for
            // a name not found there the match falls back on Tag itself.
            sel.Tag = LowerCaseAscii(Ident());
            sel.TagId = TagIdOf(sel.Tag);
            // The specificity is one number: 1 for a tag, 10 for a class, an attribute or a
            // pseudo-class, 100 for an id. So "p.note#x" comes to 1 + 10 + 100 = 111.
            spec += 1;
            any = true;
        }
        while (!AtEnd()) {
            char c = s_[i_];
            if (c == '.' || c == '#') {
                ++i_;
                std::string name = Ident();
                if (name.empty()) return rdBad;
                if (c == '.')
                    sel.Classes.push_back(std::move(name)), spec += 10;
                else
                    sel.Id = std::move(name), spec += 100;
            } else if (c == '[') {
                ++i_;
                if (!Attribute(sel)) return rdBad;
                spec += 10;
            } else if (c == ':') {
                ++i_;
                TRead r = Pseudo(sel, spec);
                if (r == rdBad) return rdBad;
                // The remaining parts are still read, both to find mistakes in them and to leave
                // i_ at the end of the compound.
                if (r == rdNever) result = rdNever;
            } else {
                break;
            }
            any = true;
        }
        return any ? result : rdBad;
    }

    // Entered just after '[' and left just after ']'. The selector gets the attribute only when
    // all of it was well formed.
    bool Attribute(THtSimpleSelector& sel) {
        THtAttrSelector a;
        Space();
        a.Name = LowerCaseAscii(Ident());
        if (a.Name.empty()) return false;
        Space();
        if (AtEnd()) return false;
        // With ']' right after the name, as in "[href]", no operator is read; AttrMatches takes an
        // Op of 0 as asking only that the attribute be there.
        if (s_[i_] != ']') {
            char op = s_[i_];
            if (op == '=') {
                a.Op = '=';
                ++i_;
            } else if ((op == '~' || op == '|' || op == '^' || op == '$' || op == '*') &&
                       i_ + 1 < s_.size() && s_[i_ + 1] == '=') {
                a.Op = op;
                i_ += 2;
            } else {
                return false;
            }
            Space();
            if (AtEnd()) return false;
            if (s_[i_] == '"' || s_[i_] == '\'') {
                char q = s_[i_++];
                while (!AtEnd() && s_[i_] != q) {
                    // A backslash is dropped and the character after it kept, so an escaped quote
                    // does not end the value.
                    if (s_[i_] == '\\' && i_ + 1 < s_.size()) ++i_;
                    a.Value += s_[i_++];
                }
                if (AtEnd()) return false;
                ++i_;
            } else {
                // Without quotes the value must be a name and cannot be empty, whereas a quoted
                // one may be.
                a.Value = Ident();
                if (a.Value.empty()) return false;
            }
            Space();
            // The case flag after the value: 'i' sets IgnoreCase, 's' is accepted and leaves it
            // false.
            if (!AtEnd() && (s_[i_] == 'i' || s_[i_] == 'I' || s_[i_] == 's' || s_[i_] == 'S')) {
                a.IgnoreCase = LowerAscii(s_[i_]) == 'i';
                ++i_;
                Space();
            }
        }
        if (AtEnd() || s_[i_] != ']') return false;
        ++i_;
        sel.Attrs.push_back(std::move(a));
        return true;
    }

    // an+b, "odd", "even".
    static bool Nth(std::string_view arg, int& a, int& b) {
        // Case and whitespace are taken out first, so "2N + 1" is read as "2n+1": the head "2"
        // gives a = 2 and the tail "+1" gives b = 1.
        std::string t;
        for (char c : arg)
            if (!IsHtmlSpace(c)) t += LowerAscii(c);
        if (t == "odd") return a = 2, b = 1, true;
        // This has to come before the search for 'n', because "even" contains one and its head
        // "eve" would be refused as a number.
        if (t == "even") return a = 2, b = 0, true;
        size_t n = t.find('n');
        auto number = [](const std::string& x, int& v) {
            if (x.empty()) return false;
            char* end = nullptr;
            long k = std::strtol(x.c_str(), &end, 10);
            // The number must fill the whole string, so "3x" is refused.
            if (*end) return false;
            // The clamp keeps the step and offset small enough for the int arithmetic in
            // NthMatches.
            v = static_cast<int>(std::clamp(k, -100000L, 100000L));
            return true;
        };
        if (n == std::string::npos) {
            // Without an 'n' there is no step, just one place: "3" gives a = 0 and b = 3.
            a = 0;
            return number(t, b);
        }
        std::string head = t.substr(0, n), tail = t.substr(n + 1);
        // A bare sign or nothing before the 'n' stands for a step of one: "n+2" has a = 1, "-n+3"
        // has a = -1.
        if (head.empty() || head == "+")
            a = 1;
        else if (head == "-")
            a = -1;
        else if (!number(head, a))
            return false;
        b = 0;
        // What follows the 'n' must carry a sign, so "2n1" is refused; with nothing after it the
        // offset stays 0.
        return tail.empty() || ((tail[0] == '+' || tail[0] == '-') && number(tail, b));
    }

    // Entered after the first colon. Names that are known but cannot match here give rdNever, so
    // "a, b:hover" still styles a; unknown names give rdBad and void the list.
    TRead Pseudo(THtSimpleSelector& sel, int& spec) {
        bool element = !AtEnd() && s_[i_] == ':';
        if (element) ++i_;
        std::string name = LowerCaseAscii(Ident());
        if (name.empty()) return rdBad;
        bool call = !AtEnd() && s_[i_] == '(';
        std::string_view arg;
        if (call) {
            // The argument is read before the name is judged, so that i_ is past the closing
            // parenthesis even when the name turns out to be one that never matches.
            ++i_;
            if (!Argument(arg)) return rdBad;
        }
        // Pseudo-elements style no element of their own: never picked.
        static const char* const kElements[] = {"before",       "after",    "first-line",
                                                "first-letter", "marker",   "selection",
                                                "placeholder",  "backdrop", "file-selector-button",
                                                "cue",          "slotted",  "part"};
        for (const char* e : kElements)
            if (name == e) return rdNever;
        // An unknown name after two colons voids the list unless it has the vendor prefix, whose 8
        // characters are compared here.
        if (element) return name.compare(0, 8, "-webkit-") == 0 ? rdNever : rdBad;
        // Counted for every pseudo-class in advance; the branch for lists below takes it back and
        // puts the weight of its argument in its place.
        spec += 10;
        THtPseudoClass p;
        if (call) {
            if (name == "not" || name == "is" || name == "where" || name == "matches" ||
                name == "-webkit-any") {
                // All the names but "not" share one kind; "where" differs from "is" only in its
                // specificity.
                p.Kind = name == "not" ? psNot : psIs;
                std::vector<std::vector<THtSimpleSelector>> chains;
                std::vector<int> specs;
                // The argument goes through the full list reader, so these can be nested. One bad
                // entry, or an empty argument, makes the whole selector bad.
                if (!ParseSelectorList(arg, chains, specs)) return rdBad;
                int most = 0;
                for (size_t k = 0; k < chains.size(); ++k) {
                    // PseudoMatches tests the entries with SimpleMatches against a single element,
                    // which has no way to follow a combinator.
                    if (chains[k].size() != 1) return rdBad; // compounds only
                    p.List.push_back(std::move(chains[k][0]));
                    most = std::max(most, specs[k]);
                }
                // The net weight is that of the heaviest entry, or nothing for "where". With
                // ":is(a, #b)" most is 100, so 10 + (100 - 10) = 100 is added; with ":where(#b)"
                // it is 10 - 10 = 0.
                spec += name == "where" ? -10 : most - 10;
                // The list is empty when each entry was one that never matches. Then "is" can
                // match nothing, but "not" is kept and holds for every element: "a:not(:hover)"
                // picks all a elements.
                if (p.Kind == psIs && p.List.empty()) return rdNever;
                sel.Pseudo.push_back(std::move(p));
                return rdOk;
            }
            static const std::pair<const char*, THtPseudo> kNth[] = {
                {"nth-child", psNthChild},
                {"nth-last-child", psNthLastChild},
                {"nth-of-type", psNthOfType},
                {"nth-last-of-type", psNthLastOfType}};
            for (const auto& [n, kind] : kNth)
                if (name == n) {
                    p.Kind = kind;
                    if (!Nth(arg, p.A, p.B)) return rdBad;
                    sel.Pseudo.push_back(std::move(p));
                    return rdOk;
                }
            // Known functions that are not evaluated here. They drop their own selector and leave
            // the rest of the list in force.
            if (name == "lang" || name == "dir" || name == "has" || name == "host" ||
                name == "host-context" || name == "state")
                return rdNever;
            return rdBad;
        }
        static const std::pair<const char*, THtPseudo> kKnown[] = {{"first-child", psFirstChild},
                                                                   {"last-child", psLastChild},
                                                                   {"only-child", psOnlyChild},
                                                                   {"first-of-type", psFirstOfType},
                                                                   {"last-of-type", psLastOfType},
                                                                   {"only-of-type", psOnlyOfType},
                                                                   {"root", psRoot},
                                                                   {"scope", psRoot},
                                                                   {"empty", psEmpty},
                                                                   {"link", psLink},
                                                                   {"visited", psVisited},
                                                                   {"any-link", psAnyLink},
                                                                   {"-webkit-any-link", psAnyLink}};
        for (const auto& [n, kind] : kKnown)
            if (name == n) {
                p.Kind = kind;
                sel.Pseudo.push_back(std::move(p));
                return rdOk;
            }
        // States of an interactive browser that a page at rest is not in.
        static const char* const kStates[] = {"hover",
                                              "active",
                                              "focus",
                                              "focus-within",
                                              "focus-visible",
                                              "target",
                                              "checked",
                                              "disabled",
                                              "enabled",
                                              "indeterminate",
                                              "default",
                                              "required",
                                              "optional",
                                              "valid",
                                              "invalid",
                                              "in-range",
                                              "out-of-range",
                                              "read-only",
                                              "read-write",
                                              "placeholder-shown",
                                              "autofill",
                                              "fullscreen",
                                              "modal",
                                              "defined",
                                              "playing",
                                              "paused",
                                              "target-within",
                                              "user-invalid",
                                              "user-valid",
                                              "open",
                                              "closed",
                                              "popover-open",
                                              "picture-in-picture",
                                              "-webkit-autofill"};
        for (const char* n : kStates)
            if (name == n) return rdNever;
        // The pseudo-elements of CSS 2, written with one colon.
        if (name == "before" || name == "after" || name == "first-line" || name == "first-letter")
            return rdNever;
        // A name in none of the tables refuses the whole list, not just this selector.
        return rdBad;
    }

    // Only a view: the text must outlive the reader, and so must it for the views Argument hands
    // out.
    std::string_view s_;
    size_t i_ = 0;
};

// --- matching ---

bool SameText(std::string_view a, std::string_view b, bool ignoreCase) {
    return ignoreCase ? SameTextAscii(a, b) : a == b;
}

// Compares whole words split at HTML whitespace, so "nav" is not found in "navbar". Whitespace at
// the end leaves an empty word, which is passed over.
bool HasWord(std::string_view list, std::string_view word, bool ignoreCase) {
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && IsHtmlSpace(list[i]))
            ++i;
        size_t st = i;
        while (i < list.size() && !IsHtmlSpace(list[i]))
            ++i;
        if (i > st && SameText(list.substr(st, i - st), word, ignoreCase)) return true;
    }
    return false;
}

// HTML attributes whose values selectors compare without regard to case.
bool CaseInsensitiveValue(const std::string& name) {
    static const char* const kNames[] = {
        "accept",     "accept-charset", "align",     "alink",    "axis",     "bgcolor", "charset",
        "checked",    "clear",          "codetype",  "color",    "compact",  "declare", "defer",
        "dir",        "direction",      "disabled",  "enctype",  "face",     "frame",   "hreflang",
        "http-equiv", "lang",           "language",  "link",     "media",    "method",  "multiple",
        "nohref",     "noresize",       "noshade",   "nowrap",   "readonly", "rel",     "rev",
        "rules",      "scope",          "scrolling", "selected", "shape",    "target",  "text",
        "type",       "valign",         "valuetype", "vlink"};
    for (const char* n : kNames)
        if (name == n) return true;
    return false;
}

bool AttrMatches(const THtAttrSelector& a, const THtNode& n) {
    const std::string* v = n.Attr(a.Name);
    if (!v) return false;
    // No operator: the attribute is there, and that is enough, whatever its value.
    if (a.Op == 0) return true;
    bool ic = a.IgnoreCase || CaseInsensitiveValue(a.Name);
    std::string_view value(*v), want(a.Value);
    switch (a.Op) {
    case '=':
        return SameText(value, want, ic);
    case '~':
        // A wanted value that is empty or holds whitespace can never equal a single word of the
        // list.
        return !want.empty() && want.find_first_of(" \t\r\n\f") == std::string_view::npos &&
               HasWord(value, want, ic);
    case '|':
        // The value itself, or the value followed by a hyphen: "en" matches "en" and "en-GB",
        // where value[2] is the hyphen, but not "english".
        return SameText(value, want, ic) ||
               (value.size() > want.size() && value[want.size()] == '-' &&
                SameText(value.substr(0, want.size()), want, ic));
    case '^':
        // An empty string begins, ends and is contained in every value, so it is ruled out here
        // and in the two cases below. The length test also keeps the subtraction in the '$' case
        // from wrapping.
        return !want.empty() && value.size() >= want.size() &&
               SameText(value.substr(0, want.size()), want, ic);
    case '$':
        return !want.empty() && value.size() >= want.size() &&
               SameText(value.substr(value.size() - want.size()), want, ic);
    case '*':
        if (want.empty() || value.size() < want.size()) return false;
        for (size_t k = 0; k + want.size() <= value.size(); ++k)
            if (SameText(value.substr(k, want.size()), want, ic)) return true;
        return false;
    default:
        return false;
    }
}

bool IsElement(const THtNode* n) {
    // Accepts null, so climbing loops can stop on it at the top of the tree as well as at a parent
    // that is no element.
    return n && n->Type == THtNode::nkElement;
}

// The element siblings before and after n.
const THtNode* Sibling(const THtNode& n, int step) {
    const THtNode* p = n.Parent;
    if (!p) return nullptr;
    const auto& kids = p->Children;
    size_t i = n.Index;
    // Index is used only when that slot really holds n. Otherwise the slot is searched for, so
    // before SetSiblingIndexes has run the answer is the same and only slower to find.
    if (i >= kids.size() || kids[i].get() != &n) { // not yet numbered
        i = 0;
        while (i < kids.size() && kids[i].get() != &n)
            ++i;
        if (i >= kids.size()) return nullptr;
    }
    for (;;) {
        // The index is unsigned, so the start must be caught before stepping below it.
        if (step < 0 && i == 0) return nullptr;
        i = step < 0 ? i - 1 : i + 1;
        if (i >= kids.size()) return nullptr;
        if (IsElement(kids[i].get())) return kids[i].get();
    }
}

bool SameType(const THtNode& a, const THtNode& b) {
    // All tags outside the table share tgUnknown, so between two of those the names decide.
    return a.TagId == b.TagId && (a.TagId != tgUnknown || a.Tag == b.Tag);
}

// n's place (from 1) among its element siblings (of its type), counted
// from the start or from the end.
int Place(const THtNode& n, bool fromEnd, bool ofType) {
    // Starts at 1 for n itself and adds one for each sibling that counts on the way to that end;
    // two li before an li make it place 3. Each call walks the siblings, so its cost grows with
    // their number.
    int k = 1;
    for (const THtNode* s = Sibling(n, fromEnd ? 1 : -1); s; s = Sibling(*s, fromEnd ? 1 : -1))
        if (!ofType || SameType(*s, n)) ++k;
    return k;
}

bool NthMatches(int a, int b, int place) {
    // Also keeps the remainder below from dividing by zero.
    if (a == 0) return place == b;
    // There must be a whole count of steps, zero or more, from b to place. For 2n+1, place 5 gives
    // 4 / 2 = 2 and matches. For -n+3, place 2 gives -1 / -1 = 1 and matches, while place 4 gives
    // 1 / -1 = -1 and does not.
    return (place - b) % a == 0 && (place - b) / a >= 0;
}

bool PseudoMatches(const THtPseudoClass& p, const THtNode& n, const THtMatchContext& cx) {
    auto link = [&] {
        // Only these three elements with an href count as links; the pointer is null for
        // everything else.
        return (n.Is(tgA) || n.Is(tgArea) || n.Is(tgLink)) ? n.Attr("href") : nullptr;
    };
    switch (p.Kind) {
    case psFirstChild:
        return !Sibling(n, -1);
    case psLastChild:
        return !Sibling(n, 1);
    case psOnlyChild:
        return !Sibling(n, -1) && !Sibling(n, 1);
    case psFirstOfType:
        return Place(n, false, true) == 1;
    case psLastOfType:
        return Place(n, true, true) == 1;
    case psOnlyOfType:
        return Place(n, false, true) == 1 && Place(n, true, true) == 1;
    case psNthChild:
        return NthMatches(p.A, p.B, Place(n, false, false));
    case psNthLastChild:
        return NthMatches(p.A, p.B, Place(n, true, false));
    case psNthOfType:
        return NthMatches(p.A, p.B, Place(n, false, true));
    case psNthLastOfType:
        return NthMatches(p.A, p.B, Place(n, true, true));
    case psRoot:
        return !n.Parent;
    case psEmpty:
        // A child element or any text that is not empty, whitespace included, makes the element
        // not empty.
        for (const auto& c : n.Children)
            if (c->Type == THtNode::nkElement || !c->Text.empty()) return false;
        return true;
    case psLink:
    case psVisited:
    case psAnyLink: {
        const std::string* href = link();
        if (!href) return false;
        if (p.Kind == psAnyLink) return true;
        // The callback is optional; without one every link counts as not visited.
        bool visited = cx.IsVisited && cx.IsVisited(*href);
        return visited == (p.Kind == psVisited);
    }
    case psNot:
        // One matching entry is enough to fail. An empty list fails nothing, which the reader
        // relies on for ":not(:hover)".
        for (const THtSimpleSelector& s : p.List)
            if (SimpleMatches(s, n, cx)) return false;
        return true;
    case psIs:
        for (const THtSimpleSelector& s : p.List)
            if (SimpleMatches(s, n, cx)) return true;
        return false;
    }
    return false;
}

// The kinds of failure tell the loops in MatchFrom how far to give up. After mtFailsLocally
// another sibling or ancestor may still do; after mtFailsAllSiblings no earlier sibling can, but
// an ancestor may; after mtFailsCompletely neither can. Without them a long chain would try the
// same combinations again and again.
enum TMatch { mtMatches, mtFailsLocally, mtFailsAllSiblings, mtFailsCompletely };

// Tests the chain from right to left: compound k against n, then the compounds before it against
// the elements its combinator leads to. The combinators with several candidates try the nearest
// first.
TMatch MatchFrom(const std::vector<THtSimpleSelector>& chain, size_t k, const THtNode& n,
                 const THtMatchContext& cx) {
    if (!SimpleMatches(chain[k], n, cx)) return mtFailsLocally;
    if (k == 0) return mtMatches;
    switch (chain[k].Combinator) {
    case cbDescendant:
        // Both weaker failures let the climb go on. A complete failure ends it, because an
        // ancestor further up has only some of the same ancestors above it and could do no better.
        for (const THtNode* a = n.Parent; IsElement(a); a = a->Parent) {
            TMatch r = MatchFrom(chain, k - 1, *a, cx);
            if (r == mtMatches || r == mtFailsCompletely) return r;
        }
        return mtFailsCompletely;
    case cbChild:
        if (!IsElement(n.Parent)) return mtFailsCompletely;
        return MatchFrom(chain, k - 1, *n.Parent, cx);
    case cbAdjacent: {
        const THtNode* s = Sibling(n, -1);
        // n is the first element among its siblings, so no earlier one exists to try.
        if (!s) return mtFailsAllSiblings;
        return MatchFrom(chain, k - 1, *s, cx);
    }
    case cbSibling:
        for (const THtNode* s = Sibling(n, -1); s; s = Sibling(*s, -1)) {
            TMatch r = MatchFrom(chain, k - 1, *s, cx);
            // Only a local failure is worth another sibling; the stronger ones hold for all the
            // earlier ones too.
            if (r == mtMatches || r == mtFailsAllSiblings || r == mtFailsCompletely) return r;
        }
        return mtFailsAllSiblings;
    }
    return mtFailsCompletely;
}

// The keys of the ancestor filter: a tag, an id or a class, hashed.
constexpr size_t kKeys = 4096;
// The kind goes into the hash first, so that an id and a class of the same name get different
// starting values. Two names may still share a key; that only lets a rule through to the full
// match. With fold, names differing in ASCII case get the same key, as quirks mode needs.
uint16_t Key(char kind, std::string_view name, bool fold) {
    unsigned h = static_cast<unsigned char>(kind);
    for (char c : name)
        h = h * 31 + static_cast<unsigned char>(fold ? LowerAscii(c) : c);
    return static_cast<uint16_t>(h % kKeys);
}
// Known tags use their number as the key directly, so tag numbers must stay below kKeys, the size
// of ancestors_. The overload for selectors must build its key in the same way, or rules would be
// missed.
uint16_t TagKey(const THtNode& n) {
    return n.TagId != tgUnknown ? static_cast<uint16_t>(n.TagId) : Key('t', n.Tag, false);
}
uint16_t TagKey(const THtSimpleSelector& s) {
    return s.TagId != tgUnknown ? static_cast<uint16_t>(s.TagId) : Key('t', s.Tag, false);
}

} // namespace

// Splits at the commas outside brackets and quotes and reads each piece. The two outputs are
// appended to in step and not cleared. On false they may already hold the selectors before the bad
// one. On true they may have gained nothing, when all the selectors were of the kind that never
// matches.
bool ParseSelectorList(std::string_view text, std::vector<std::vector<THtSimpleSelector>>& chains,
                       std::vector<int>& specificities) {
    size_t p = 0;
    int depth = 0;
    size_t start = 0;
    bool anyRead = false;
    for (; p <= text.size(); ++p) {
        // An imagined comma past the end closes the last selector: "a, b" is cut at 1 and at 4,
        // giving "a" and " b", whose leading space Complex skips.
        char c = p < text.size() ? text[p] : ',';
        // Commas inside brackets belong to an argument, as in ":is(a, b)", and must not split the
        // list.
        if (c == '(' || c == '[') ++depth;
        if (c == ')' || c == ']') --depth;
        if (c == '"' || c == '\'') { // a comma in a quoted attribute value
            size_t close = text.find(c, p + 1);
            // A quote that is never closed refuses the list.
            if (close == std::string_view::npos) return false;
            p = close;
            continue;
        }
        if (c != ',' || depth > 0) continue;
        std::vector<THtSimpleSelector> chain;
        int spec = 0;
        TRead r = TSelectorReader(text.substr(start, p - start)).Complex(chain, spec);
        if (r == rdBad) return false;
        // Set for selectors that never match as well, since they were well formed.
        anyRead = true;
        if (r == rdOk) {
            chains.push_back(std::move(chain));
            specificities.push_back(std::max(0, spec));
        }
        start = p + 1;
    }
    return anyRead;
}

bool SimpleMatches(const THtSimpleSelector& s, const THtNode& n, const THtMatchContext& cx) {
    // Everything below may take n for an element, PseudoMatches included.
    if (n.Type != THtNode::nkElement) return false;
    // Known tags are compared by number. For an unknown one the node must be unknown too and have
    // the same name.
    if (!s.Tag.empty() &&
        (s.TagId != tgUnknown ? s.TagId != n.TagId : n.TagId != tgUnknown || s.Tag != n.Tag))
        return false;
    if (!s.Id.empty()) {
        const std::string* id = n.Attr("id");
        // In quirks mode ids and classes are compared without regard to case; the keys in File,
        // Matching and Count fold under the same condition.
        if (!id || !SameText(*id, s.Id, cx.Quirks)) return false;
    }
    if (!s.Classes.empty()) {
        const std::string* v = n.Attr("class");
        if (!v) return false;
        for (const auto& c : s.Classes)
            if (!HasWord(*v, c, cx.Quirks)) return false;
    }
    for (const THtAttrSelector& a : s.Attrs)
        if (!AttrMatches(a, n)) return false;
    for (const THtPseudoClass& p : s.Pseudo)
        if (!PseudoMatches(p, n, cx)) return false;
    return true;
}

bool SelectorMatches(const std::vector<THtSimpleSelector>& chain, const THtNode& node,
                     const THtMatchContext& context) {
    // The last compound is the subject, so the match starts there. The test for an empty chain
    // comes first because size() - 1 would wrap.
    return !chain.empty() && MatchFrom(chain, chain.size() - 1, node, context) == mtMatches;
}

void SetSiblingIndexes(THtNode& n) {
    // Numbers the whole subtree. After children are added or moved the numbers are out of date
    // until this runs again, and Sibling then falls back on its search.
    for (size_t i = 0; i < n.Children.size(); ++i) {
        n.Children[i]->Index = static_cast<uint32_t>(i);
        SetSiblingIndexes(*n.Children[i]);
    }
}

THtRuleMatcher::THtRuleMatcher(std::vector<THtRule> rules, THtMatchContext context)
    : rules_(std::move(rules)), context_(std::move(context)) {
    // All counts start at zero, which Present reads as no such ancestor on the path.
    ancestors_.assign(kKeys, 0);
    byTag_.resize(tgCount);
    filed_.reserve(rules_.size());
    // Taken by reference because File keeps the address of each rule: rules_ must not grow or be
    // reordered afterwards.
    for (const THtRule& r : rules_)
        File(r);
}

void THtRuleMatcher::File(const THtRule& rule) {
    // A rule without a chain matches nothing and is left out of the buckets.
    if (rule.Chain.empty()) return;
    TFiled f{&rule, {}};
    // The steps left of the rightmost descendant or child step are
    // ancestors of the subject (siblings share its parent).
    size_t k = rule.Chain.size() - 1;
    while (k > 0 &&
           (rule.Chain[k].Combinator == cbAdjacent || rule.Chain[k].Combinator == cbSibling))
        --k;
    bool fold = context_.Quirks;
    for (size_t j = 0; j < k; ++j) {
        const THtSimpleSelector& s = rule.Chain[j];
        if (!s.Tag.empty()) f.Needs.push_back(TagKey(s));
        if (!s.Id.empty()) f.Needs.push_back(Key('#', s.Id, fold));
        for (const std::string& c : s.Classes)
            f.Needs.push_back(Key('.', c, fold));
    }
    // Buckets hold positions in filed_, not pointers, so they stay valid as filed_ grows and can
    // be sorted and compared in Matching.
    auto index = static_cast<uint32_t>(filed_.size());
    filed_.push_back(std::move(f));
    const THtSimpleSelector& subject = rule.Chain.back();
    auto folded = [&](const std::string& s) { return fold ? LowerCaseAscii(s) : s; };
    // Each rule goes into exactly one bucket, by the narrowest thing its subject asks for:
    // "p.note#x" is filed under the id x, "p.note" under the class note, "[href]" in any_. The
    // first class is enough, since a matching element must have all of them. The rest of the
    // subject is checked by SelectorMatches.
    if (!subject.Id.empty())
        byId_[folded(subject.Id)].push_back(index);
    else if (!subject.Classes.empty())
        byClass_[folded(subject.Classes.front())].push_back(index);
    else if (subject.TagId != tgUnknown)
        byTag_[subject.TagId].push_back(index);
    else if (!subject.Tag.empty())
        byName_[subject.Tag].push_back(index);
    else
        any_.push_back(index);
}

// A quick test before the full match: every key must have a count on the current path. Passing
// proves nothing, as keys can collide.
bool THtRuleMatcher::Present(const std::vector<uint16_t>& needs) const {
    for (uint16_t k : needs)
        if (ancestors_[k] == 0) return false;
    return true;
}

void THtRuleMatcher::Try(const std::vector<uint32_t>& bucket, const THtNode&) {
    for (uint32_t i : bucket)
        if (Present(filed_[i].Needs)) candidates_.push_back(i);
}

// Expects the ancestors of n to have been entered with Descend, or rules that need them are ruled
// out. The rules come back lightest first, equal weights by Order. The result is a member that the
// next call overwrites, so callers must be done with it or copy it by then.
const std::vector<const THtRule*>& THtRuleMatcher::Matching(const THtNode& n) {
    std::vector<const THtRule*>& matched = matched_;
    matched.clear();
    if (rules_.empty()) return matched;
    candidates_.clear();
    bool fold = context_.Quirks;
    if (const std::string* id = n.Attr("id"); id && !byId_.empty()) {
        // Folded just as File folded the bucket's key; the two must agree or the rule is never
        // found.
        auto it = byId_.find(fold ? LowerCaseAscii(*id) : *id);
        if (it != byId_.end()) Try(it->second, n);
    }
    if (const std::string* cls = n.Attr("class"); cls && !byClass_.empty()) {
        const std::string& v = *cls;
        size_t i = 0;
        std::string word;
        while (i < v.size()) {
            while (i < v.size() && IsHtmlSpace(v[i]))
                ++i;
            size_t st = i;
            while (i < v.size() && !IsHtmlSpace(v[i]))
                ++i;
            if (i == st) break;
            word.assign(v, st, i - st);
            if (fold) LowerCaseAsciiInPlace(word);
            auto it = byClass_.find(word);
            if (it != byClass_.end()) Try(it->second, n);
        }
    }
    if (n.TagId != tgUnknown) {
        // Only one of the tag buckets can apply: File puts known tags in byTag_ and the others in
        // byName_ by their name.
        Try(byTag_[n.TagId], n);
    } else if (!byName_.empty()) {
        auto it = byName_.find(n.Tag);
        if (it != byName_.end()) Try(it->second, n);
    }
    Try(any_, n);
    // A class written twice on the element files its rules twice.
    std::sort(candidates_.begin(), candidates_.end());
    // Removes only neighbours that are equal, hence the sort before it.
    candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
    for (uint32_t i : candidates_)
        if (SelectorMatches(filed_[i].Rule->Chain, n, context_)) matched.push_back(filed_[i].Rule);
    // Orders are unique, so the sort needs no stability (and no buffer).
    std::sort(matched.begin(), matched.end(), [](const THtRule* a, const THtRule* b) {
        return a->Specificity != b->Specificity ? a->Specificity < b->Specificity
                                                : a->Order < b->Order;
    });
    // Past a few dozen rules on one element only the weightiest count.
    constexpr size_t kMaxMatched = 64;
    // The heaviest are at the end, so the cut is made at the front: of 70 matches the 6 lightest
    // go.
    if (matched.size() > kMaxMatched) matched.erase(matched.begin(), matched.end() - kMaxMatched);
    return matched;
}

// Adds or takes away the keys of one element. Both calls must see the same tag, id and classes, so
// these must not change between Descend and Ascend, or the counts go wrong for the elements that
// follow. A class written twice is counted twice both ways.
void THtRuleMatcher::Count(const THtNode& n, int step) {
    auto bump = [&](uint16_t k) {
        uint16_t& c = ancestors_[k];
        // A count that reached its top stays there: the key is then never
        // ruled out, which only costs a full match.
        if (c != UINT16_MAX) c = static_cast<uint16_t>(c + step);
    };
    bool fold = context_.Quirks;
    bump(TagKey(n));
    if (const std::string* id = n.Attr("id")) bump(Key('#', *id, fold));
    if (const std::string* cls = n.Attr("class")) {
        const std::string& v = *cls;
        size_t i = 0;
        while (i < v.size()) {
            while (i < v.size() && IsHtmlSpace(v[i]))
                ++i;
            size_t st = i;
            while (i < v.size() && !IsHtmlSpace(v[i]))
                ++i;
            if (i > st) bump(Key('.', std::string_view(v).substr(st, i - st), fold));
        }
    }
}

// To be called on an element after its own rules are found and before its children are matched,
// with one Ascend once they are done. The path keeps a plain pointer, so the node must live until
// then.
void THtRuleMatcher::Descend(const THtNode& n) {
    path_.push_back(&n);
    if (!rules_.empty()) Count(n, 1);
}

void THtRuleMatcher::Ascend() {
    // An Ascend too many has no effect.
    if (path_.empty()) return;
    // The counts are taken back before the pop, which would lose the node they came from.
    if (!rules_.empty()) Count(*path_.back(), -1);
    path_.pop_back();
}
