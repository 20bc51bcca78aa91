// Fuzzes the loader over arbitrary bytes taken as a mapped book resource:
// the load, then every page's lines (the first 64) and their measures. Any
// failure must be an EBookError; nothing may read outside the input.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "reader/book/loading.h"
#include "reader/imaging/surfaces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TSurface Surface(32, 32);
    PageSurface = &Surface;
    if (Size > 0x7FFFFFFF) return 0;
    TBook Book;
    try {
        LoadBook(Book, std::make_unique<TPtrFile>(static_cast<const void*>(Data), int32_t(Size)));
    } catch (const EBookError&) {
        return 0;
    }
    for (int32_t I = 0; I < Book.PageCount() && I < 64; ++I) {
        Book.GoToPage(I);
        for (TPage* Page : {&Book.CurrentPage(), Book.FacingPage()}) {
            if (!Page) continue;
            for (auto& Line : Page->Lines) {
                Line->MeasureLine();
                for (TViewItem& Item : Line->Items) {
                    Item.ItemHeight();
                    Item.ItemAscent();
                    Item.ItemOverlap();
                }
            }
        }
    }
    return 0;
}
