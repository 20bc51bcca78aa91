// Text positions in a display list, and the keyboard's moves of a
// selection.
//
// A selection runs from an anchor, where it was started, to a free end the
// mouse or the keys move. The keys move the end by a character, to the
// same place on the line above or below, by a page (the window going
// along), or to the start or end of the line or of the document's text,
// always onto text that is no list marker; the window then follows, so
// that the end stays in sight.
#pragma once

#include "htmlview/display.h"
#include "htmlview/host.h"

// The text position nearest the point (document coordinates): in the text
// item nearest it in height, then across; past an item's line or right
// edge its end, before its start its first character; within it, before
// the first character whose middle is right of x (measured through host;
// without one, at the item's start). Item -1 when the list holds no text.
THtTextPos TextPosAt(const THtDisplayList& list, THtHost* host, int x, int y);

enum THtSelectMove {
    smLeft,
    smRight,
    smUp,
    smDown,
    smPageUp,
    smPageDown,
    smLineStart,
    smLineEnd,
    smDocumentStart,
    smDocumentEnd
};

struct THtSelection {
    THtTextPos Start, End, Anchor;
};

// The window onto the document that a move keeps the selection's end in.
struct THtSelectView {
    int X = 0, Y = 0;          // scroll position, moved along
    int Width = 0, Height = 0; // of the window
    int MaxY = 0;              // the lowest scroll position
    int Page = 0;              // how far a page moves
};

// Moves sel.End one step (with nothing selected, the selection first
// starts at the first text in the window) and the window's position after
// it, unclamped. False, and nothing changed, when there is no text.
bool MoveSelectionEnd(const THtDisplayList& list, THtHost* host, THtSelectMove move,
                      THtSelection& sel, THtSelectView& view);
