// What the window tests of the HTML viewer share: their data files, the
// shared message pump, and a top-level window holding one viewer of 300x200
// client pixels (with room for the vertical bar beside them).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/handles_win.h"
#include "htmlview/HTMLViewer.h"
#include "tests/support/message_pump_win.h"

inline std::vector<uint8_t> ReadTestData(const std::string& name) {
    std::ifstream f(std::string(EBOOK_SOURCE_DIR) + "/tests/htmlview/data/" + name,
                    std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

struct THtViewerFrame {
    HWND parent = nullptr;
    THTMLViewer v;
    THtViewerFrame() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "HtViewerTestFrame";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, wc.lpszClassName, "test",
                                 WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 300,
                                 nullptr, nullptr, wc.hInstance, nullptr);
        v.BorderStyle = htNone;
        v.DefBackground = 0xFAFFFF;
        v.htOptions = htOverLinksActive | htNoLinkUnderline;
        HWND h = v.CreateHandle(parent, 0, 0, 300 + GetSystemMetrics(SM_CXVSCROLL), 200);
        EXPECT_NE(h, nullptr);
        PumpMessages();
    }
    ~THtViewerFrame() { DestroyWindow(parent); }
    THtViewerFrame(const THtViewerFrame&) = delete;
    THtViewerFrame& operator=(const THtViewerFrame&) = delete;
    // Pixel of the viewer's client area as the screen shows it.
    COLORREF Pixel(int x, int y) {
        RedrawWindow(v.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        TWindowDC dc(v.Handle());
        return GetPixel(dc.Get(), x, y);
    }
    int Count(COLORREF colour, int l, int t, int r, int b) {
        RedrawWindow(v.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        TWindowDC dc(v.Handle());
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                n += GetPixel(dc.Get(), x, y) == colour;
        return n;
    }
};
