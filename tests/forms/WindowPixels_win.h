// What a window shows on the screen, read back through its DC: for tests
// that compare a window's pixels after one way of updating it with those
// after another.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "base/handles_win.h"

// The window's pixels (0x00RRGGBB, rows top-down), of its client area or,
// with part wdWholeWindow, of the whole window with its frame and bars.
inline std::vector<uint32_t> WindowPixels(HWND window,
                                          TWindowDC::TPart part = TWindowDC::wdClient) {
    RECT r{};
    if (part == TWindowDC::wdClient) {
        GetClientRect(window, &r);
    } else {
        GetWindowRect(window, &r);
        OffsetRect(&r, -r.left, -r.top);
    }
    const int w = r.right, h = r.bottom;
    std::vector<uint32_t> px(static_cast<size_t>(w > 0 ? w : 0) * (h > 0 ? h : 0));
    if (px.empty()) return px;
    TWindowDC screen(window, part);
    TScopedMemDC mem(CreateCompatibleDC(screen.Get()));
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(bi.bmiHeader), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    TScopedBitmap dib(CreateDIBSection(mem.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib || !bits) return {};
    {
        TSelectObject selected(mem.Get(), dib.Get());
        BitBlt(mem.Get(), 0, 0, w, h, screen.Get(), 0, 0, SRCCOPY);
        GdiFlush();
    }
    const auto* p = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = p[i] & 0xFFFFFF;
    return px;
}
