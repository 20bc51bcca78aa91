// DIB views: a 32-bit bottom-up DIB section selected into its own memory
// DC for the view's whole life, so GDI can draw into the cells and the view
// can be blitted with no further set-up.
#include <windows.h>

#include <new>

#include "base/handles_win.h"
#include "reader/pixels/Views.h"

void tview::AllocateDib() {
    TScopedMemDC dc;
    {
        TWindowDC screen(nullptr);
        dc.Reset(CreateCompatibleDC(screen.Get()));
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = LONG(Width);
    info.bmiHeader.biHeight = LONG(Height); // positive: bottom-up rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    TScopedBitmap bitmap(CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc || !bitmap || !bits) {
        const bool Empty = Width == 0 || Height == 0;
        Width = Height = 0;
        Stride = 0;
        // A zero-sized DIB cannot be made; an empty view is the honest result.
        // Any other size failed for want of memory.
        if (Empty) return;
        throw std::bad_alloc();
    }
    // The view owns both for its life (ReleaseDib gives them back).
    DC = dc.Release();
    Bitmap = bitmap.Release();
    Bits = static_cast<TCell*>(bits);
    OldBitmap = static_cast<HBITMAP>(SelectObject(DC, Bitmap));
}

void tview::ReleaseDib() {
    GdiFlush();
    SelectObject(DC, OldBitmap);
    DeleteObject(Bitmap);
    DeleteDC(DC);
    DC = nullptr;
    Bitmap = nullptr;
    OldBitmap = nullptr;
}

void tview::BlitTo(void* Dc, int32_t X, int32_t Y) {
    if (DC) {
        GdiFlush();
        BitBlt(static_cast<HDC>(Dc), X, Y, int(Width), int(Height), DC, 0, 0, SRCCOPY);
        return;
    }
    tview temp(Width, Height, true);
    if (!temp.DC) return;
    CopyTo(temp, 0, 0);
    BitBlt(static_cast<HDC>(Dc), X, Y, int(Width), int(Height), temp.DC, 0, 0, SRCCOPY);
}
