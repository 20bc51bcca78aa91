// Helpers for the reader window tests: books made by our book writer and
// loaded by the reader's loader, a clean settings store, and scripts that
// run inside the modal loop of the next message box.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/app/ReaderClass_win.h"
#include "tools/bookwriter/bookwriter.h"

namespace readertest {

struct TBookSpec {
    int Pages = 5;
    bool TwoPage = false;
    int FirstSpread = 1;
    std::string Title = "Test Book";
    std::string Edition = "First";
    bool Links = false; // page 0 links to anchor "target" and to a missing one
    int AnchorPage = 3; // the page of "target"
    // Both given: the page size (one column, no margins).
    std::optional<int> Width = std::nullopt;
    std::optional<int> Height = std::nullopt;
    // Page 0 gets one line linking to each, below the lines above; the page
    // grows to hold them.
    std::vector<std::string> LinkTargets = {};
    // Lines of text added to every page (bold and link words among them,
    // each line aligned its own way), for pictures with something on them.
    int Lines = 0;
    // Pages whose block is damaged (its bzip2 stream spoilt).
    std::vector<int> Damaged = {};
};

// Page-0 line that links to LinkTargets[I]: its middle row.
int LinkTargetRow(const TBookSpec& Spec, int I);

std::vector<uint8_t> BookBytes(const TBookSpec& Spec);
std::unique_ptr<TBook> LoadTestBook(const TBookSpec& Spec);

// The cells of a view, row by row from the top.
std::vector<TCell> Cells(TXif& View);
// What the window shows, read back from its DC, as cells.
std::vector<TCell> WindowCells(pagorix::TWin& W);

// Marks the greeting as shown and removes the test books' stored pages.
void CleanSettings(bool GreetingShown = true);

// Script runs once, from a thread timer, inside the next modal loop.
void OnNextBox(std::function<void()> Script);

// What the last scripted box showed, then closes it with Key.
struct TSeenBox {
    bool Seen = false;
    std::string Text, Caption;
    std::vector<std::string> Buttons;
};
void CloseNextBox(TSeenBox& Seen, int Key = VK_RETURN, std::function<void()> Also = nullptr);

// Allocation failure on demand, for every operator new of the program:
// after FailAllocation(N) the allocation N from then on (0: the next one)
// throws std::bad_alloc, once. AllocationFailed says whether it has;
// StopFailing disarms what has not fired.
void FailAllocation(long N);
bool AllocationFailed();
void StopFailing();

// Posts/sends to the window.
inline void Key(pagorix::TWin& W, int Code) {
    SendMessageA(W.Handle, WM_KEYDOWN, WPARAM(Code), 0);
}
inline void Move(pagorix::TWin& W, int X, int Y) {
    SendMessageA(W.Handle, WM_MOUSEMOVE, 0, MAKELPARAM(X, Y));
}
// A move with the left button held, as a drag sends it.
inline void Drag(pagorix::TWin& W, int X, int Y) {
    SendMessageA(W.Handle, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(X, Y));
}
inline void Press(pagorix::TWin& W, int X, int Y) {
    SendMessageA(W.Handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
}
inline void Release(pagorix::TWin& W, int X, int Y) {
    SendMessageA(W.Handle, WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
}

} // namespace readertest
