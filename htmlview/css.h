// A small CSS reader: declarations of style attributes and the rules of
// the page's and its linked style sheets. Selectors are compounds of type,
// class, id, attribute and structural pseudo-class selectors joined by
// descendant, child and sibling combinators; a rule with a selector this
// reader cannot read (an unknown pseudo-class, a broken attribute test)
// is dropped whole, as a browser drops it, and a selector that can never
// pick an element here (:hover, ::before) is dropped from its list.
// @import follows through a callback, @media blocks and import media
// apply when their queries hold for the window (media types, widths and
// heights), and the rest of the at-rules are passed over. Values are kept
// as text; style computation reads them, and selectors.h matches the rules
// to elements.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "htmlview/host.h"
#include "htmlview/media.h"
#include "htmlview/tags.h"

struct THtDecl {
    std::string Property; // lower case
    std::string Value;    // trimmed, "!important" removed; url(...) resolved (see THtSheetContext)
    bool Important = false;
};

struct THtSimpleSelector;

// [name], [name=value], [name~=value], [name|=value], [name^=value],
// [name$=value], [name*=value]; Op is 0 for a test of presence.
struct THtAttrSelector {
    std::string Name; // lower case
    std::string Value;
    char Op = 0;
    bool IgnoreCase = false; // [name=value i]
};

enum THtPseudo : uint8_t {
    psFirstChild,
    psLastChild,
    psOnlyChild,
    psFirstOfType,
    psLastOfType,
    psOnlyOfType,
    psNthChild, // an+b among the element siblings
    psNthLastChild,
    psNthOfType,
    psNthLastOfType,
    psRoot,
    psEmpty,
    psLink,    // a link not visited
    psVisited, // a link the reader has followed
    psAnyLink,
    psNot, // none of List matches
    psIs,  // one of List matches (:is, :where, :matches)
};

struct THtPseudoClass {
    THtPseudo Kind = psRoot;
    int A = 0, B = 0;                    // nth: an+b
    std::vector<THtSimpleSelector> List; // :not(...), :is(...): compounds
};

// How a compound of a chain meets the one before it (on its left).
enum THtCombinator : uint8_t { cbDescendant, cbChild, cbAdjacent, cbSibling };

struct THtSimpleSelector {
    std::string Tag;            // empty: any
    THtTagId TagId = tgUnknown; // Tag's id
    std::string Id;
    std::vector<std::string> Classes;
    std::vector<THtAttrSelector> Attrs;
    std::vector<THtPseudoClass> Pseudo;
    THtCombinator Combinator = cbDescendant; // unused on the first of a chain
};

struct THtRule {
    std::vector<THtSimpleSelector> Chain; // the leftmost first, the subject last
    int Specificity = 0;
    int Order = 0;
    std::vector<THtDecl> Decls;
};

// Rules kept from all of a document's style sheets.
constexpr size_t htMaxRules = 4000;
// How deep @import is followed.
constexpr int htMaxImportDepth = 8;

// How a style sheet is read: where its own URLs lead from, how it reaches
// the sheets it imports, and the window its media queries test.
struct THtSheetContext {
    // The sheet's URL; url(...) values and imports resolve against it
    // (urls.h). Empty for a sheet of the page itself: its URLs stay as written.
    std::string Base;
    // The text of an imported sheet by its resolved URL; false when there
    // is none. Empty: @import is passed over.
    std::function<bool(const std::string& url, std::string& text)> Import;
    THtMediaWindow Window;
    // Standards mode: lengths need units and colours their '#', as browsers
    // read sheets outside quirks mode.
    bool Standards = false;
    int Depth = 0; // imports followed to reach this sheet
    // Set to true when a media query tested the window's size (the rules
    // then depend on it).
    bool* SizeDependent = nullptr;
};

// The declarations of a block or style attribute; url(...) values are
// resolved against base (see THtSheetContext::Base).
std::vector<THtDecl> ParseDeclarations(std::string_view text, std::string_view base = {});
// Appends the rules of a style sheet, and of those it imports in their
// place; order continues from rules' size.
void ParseStyleSheet(std::string_view text, std::vector<THtRule>& rules,
                     const THtSheetContext& context);
void ParseStyleSheet(std::string_view text, std::vector<THtRule>& rules);

// Colours as CSS and HTML attributes write them: #rgb, #rrggbb, rrggbb
// without '#' (unless hashless is false), rgb(), rgba() and hsl(), hsla()
// (a part transparency mixed with white, behind most pages), and the
// named colours. False when unreadable, and for "transparent".
bool ParseColour(std::string_view text, THtColor& colour, bool hashless = true);

// strtod's value and end for the same text, but read without it for plain
// decimals ("12", "-0.5", ".75"), which are most of what pages hold: the
// C library's strtod is slow on some systems.
double ReadNumber(const char* text, char** end);

struct THtLength {
    // Em: of the font size; Ex: of the font's x-height; Rem: of the root's
    // font size; Vw, Vh: of the window's width and height, in hundredths.
    enum Kind { None, Px, Em, Percent, Auto, Ex, Rem, Vw, Vh, Ch } Unit = None;
    double Value = 0;
};
// A CSS length (px, pt, pc, in, cm, mm, q, em, ex, ch, rem, vw, vh, %,
// auto, or a bare number read as pixels unless unitless is false, when
// only 0 is one).
THtLength ParseLength(std::string_view text, bool unitless = true);
