// Helpers for the reader window tests: books made by our book writer and
// loaded by the reader's loader, a clean settings store, and scripts that
// run inside the modal loop of the next message box.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reader/app/ReaderClass.h"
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
    int Width = -1;     // 0 or more: the page size (one column, no margins)
    int Height = -1;
};

std::vector<uint8_t> BookBytes(const TBookSpec& Spec);
std::unique_ptr<TBook> LoadTestBook(const TBookSpec& Spec);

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

// Posts/sends to the window.
inline void Key(pagorix::TWin& W, int Code) {
    SendMessageA(W.Handle, WM_KEYDOWN, WPARAM(Code), 0);
}
inline void Move(pagorix::TWin& W, int X, int Y) {
    SendMessageA(W.Handle, WM_MOUSEMOVE, 0, MAKELPARAM(X, Y));
}
inline void Press(pagorix::TWin& W, int X, int Y) {
    SendMessageA(W.Handle, WM_LBUTTONDOWN, 0, MAKELPARAM(X, Y));
}
inline void Release(pagorix::TWin& W, int X, int Y) {
    SendMessageA(W.Handle, WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
}

} // namespace readertest
