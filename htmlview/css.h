// A small CSS reader: declarations of style attributes and the rules of
// <style> elements with type, class and id selectors, descendant
// combinators and selector groups. Rules with anything else in their
// selectors (pseudo-classes other than :link/:visited, attribute selectors,
// child combinators) are dropped, as an old browser drops what it does not
// know. Values are kept as text; style computation reads them, and
// selectors.h matches the rules to elements.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "htmlview/host.h"
#include "htmlview/tags.h"

struct THtDecl {
    std::string Property; // lower case
    std::string Value;    // trimmed, "!important" removed
    bool Important = false;
};

struct THtSimpleSelector {
    std::string Tag;            // empty: any
    THtTagId TagId = tgUnknown; // Tag's id
    std::string Id;
    std::vector<std::string> Classes;
    bool LinkOnly = false; // :link or :visited
};

struct THtRule {
    std::vector<THtSimpleSelector> Chain; // ancestors first, the subject last
    int Specificity = 0;
    int Order = 0;
    std::vector<THtDecl> Decls;
};

// Rules kept from all of a document's style sheets.
constexpr size_t htMaxRules = 2000;

std::vector<THtDecl> ParseDeclarations(std::string_view text);
// Appends the rules of a style sheet; order continues from rules' size.
void ParseStyleSheet(std::string_view text, std::vector<THtRule>& rules);

// Colours as CSS and HTML attributes write them: #rgb, #rrggbb, rrggbb
// without '#', rgb(r,g,b) and the named colours. False when unreadable.
bool ParseColour(std::string_view text, THtColor& colour);

// strtod's value and end for the same text, but read without it for plain
// decimals ("12", "-0.5", ".75"), which are most of what pages hold: the
// C library's strtod is slow on some systems.
double ReadNumber(const char* text, char** end);

struct THtLength {
    enum Kind { None, Px, Em, Percent, Auto } Unit = None;
    double Value = 0;
};
// A CSS length (px, pt, pc, in, cm, mm, em, ex, %, auto, or a bare number
// read as pixels).
THtLength ParseLength(std::string_view text);
