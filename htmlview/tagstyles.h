// Tag styles: what an element's tag and its presentational attributes give
// its style before the style sheets do.
//
// The tag's defaults are those of the era's browsers (display, fonts,
// margins, list markers); the attributes are the era's own (align, valign,
// bgcolor, background, nowrap, body margins, font face, colour and size,
// list types). Links are numbered here, in document order: an <a href>
// takes the next index of the document's links and the link or visited
// colour.
#pragma once

#include "htmlview/dom.h"
#include "htmlview/style.h"

class THtTagStyles {
  public:
    // Links go into out.Links, coloured out.LinkColour, or visited when
    // defaults.IsVisited says so.
    THtTagStyles(const THtStyleDefaults& defaults, THtStyledDocument& out, THtColor visited)
        : def_(defaults), out_(out), visited_(visited) {}

    // The defaults of n's tag on s, which holds what n inherits from
    // parent; listDepth: how many lists n is in.
    void TagDefaults(const THtNode& n, THtStyle& s, const THtStyle& parent, int listDepth);
    // The top and bottom margins the last TagDefaults gave in em, which
    // follow a font size the rules change; -1 when it gave none.
    double EmTop() const { return emTop_; }
    double EmBottom() const { return emBottom_; }
    // n's presentational attributes on s.
    void Attributes(const THtNode& n, THtStyle& s) const;

  private:
    void Mono(THtStyle& s) const;
    // Monospace, and its smaller size unless the parent's text is monospace too.
    void MonoSize(THtStyle& s, const THtStyle& parent) const;
    void Em(THtStyle& s, double top, double bottom);

    const THtStyleDefaults& def_;
    THtStyledDocument& out_;
    THtColor visited_;
    double emTop_ = -1, emBottom_ = -1;
};
