// Under Windows: parse + layout + first paint of an era-typical page in the
// control's window with real fonts, timed over repeated loads. Prints the
// median and best in milliseconds for a 20 KB and a 500 KB page.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "htmlview/HTMLViewer.h"
#include "htmlview/bench/pages.h"

// Opens a plain frame window, puts the viewer inside it and, for each page size, repeats a load
// followed by two forced paints, keeping three timings per pass. Each list is sorted only after
// its loop, so that the middle element is the median and the first the best. If the control gets
// no window, the program ends with code 1 before timing anything.
int main() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "HtBenchFrame";
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, wc.lpszClassName, "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 680, 520,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    THTMLViewer v;
    v.BorderStyle = htNone;
    HWND h = v.CreateHandle(frame, 0, 0, 660, 480);
    if (!h) return 1;
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    for (size_t size : {size_t(20) << 10, size_t(500) << 10}) {
        std::string page = MakeEraPage(size);
        std::vector<double> ms, load, paint;
        // The 20480-byte page gets 30 runs and the 512000-byte page 5, so the medians printed are
        // elements 15 and 2 of the sorted lists.
        int runs = size < 100000 ? 30 : 5;
        auto since = [&](const LARGE_INTEGER& a) {
            LARGE_INTEGER b;
            QueryPerformanceCounter(&b);
            return 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart);
        };
        for (int i = 0; i < runs; ++i) {
            LARGE_INTEGER a;
            QueryPerformanceCounter(&a);
            v.LoadFromString(page);
            load.push_back(since(a));
            // RDW_UPDATENOW paints before the call returns; with no message loop here, a merely
            // invalidated window would not be painted inside the timed span.
            RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            ms.push_back(since(a));
            LARGE_INTEGER c;
            QueryPerformanceCounter(&c);
            RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            paint.push_back(since(c));
        }
        std::sort(paint.begin(), paint.end());
        std::sort(ms.begin(), ms.end());
        std::sort(load.begin(), load.end());
        std::printf("page %zu KB: parse+layout+first paint median %.2f ms, best %.2f ms; parse+layout alone "
                    "median %.2f ms; a repaint of the client area median %.2f ms (%d runs)\n",
                    size >> 10, ms[ms.size() / 2], ms[0], load[load.size() / 2], paint[paint.size() / 2], runs);
    }
    DestroyWindow(frame);
    return 0;
}
