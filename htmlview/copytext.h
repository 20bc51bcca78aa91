// The copy text: a selection's text as a browser copies it.
//
// The words come from the display list, and what goes between two of
// them from the document's tree, as a browser's innerText puts it there.
// The tree is read in order as tokens: a block's edges ask for at least one
// line break (a paragraph's for two, making an empty line), a <br> is a
// line break of its own, a cell that has another after it in its row ends
// with a tab and a row that has another after it in its table with a line
// break. Runs of edges make as many breaks as the most any of them asks
// for; breaks, tabs and edges around no text are not copied, nor is a <br>
// that ends a block. Where no token lies between two words, the space or
// line start of the second says what separates them: wrapped lines are
// joined by a space, preformatted text keeps its own spaces and line ends.
// List markers and alt text are not copied; lines are joined by CR LF.
#pragma once

#include <string>

#include "htmlview/display.h"
#include "htmlview/dom.h"
#include "htmlview/style.h"

// The text from a to b (a before b; b's character not included) of list,
// laid out from the document whose body and styles are given.
std::string CopyText(const THtNode& body, const THtStyledDocument& styles,
                     const THtDisplayList& list, THtTextPos a, THtTextPos b);
