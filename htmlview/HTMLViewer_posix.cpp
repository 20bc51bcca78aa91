// THTMLViewer in the native build: there is no window to take down, and
// without a window system no printer.
#include "htmlview/HTMLViewer.h"

#include "htmlview/docview.h"

THTMLViewer::~THTMLViewer() = default;

int THTMLViewer::Print(int, int) {
    return 0;
}
