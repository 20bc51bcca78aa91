// The window tests' shared message pump (tests/support/message_pump_win.h):
// everything waiting reaches its window, also what handlers post on the
// way, and a WM_QUIT is reported instead of dispatched.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/message_pump_win.h"

namespace {

std::vector<UINT> g_seen;

LRESULT CALLBACK Record(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg >= WM_APP) {
        g_seen.push_back(msg);
        if (msg == WM_APP + 1) PostMessageA(h, WM_APP + 2, 0, 0);
        return 0;
    }
    if (msg == WM_CHAR) g_seen.push_back(msg);
    return DefWindowProcA(h, msg, wp, lp);
}

} // namespace

TEST(MessagePumpWin, DispatchesWhatWaitsAndReportsAQuit) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Record;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MessagePumpTestWindow";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ASSERT_NE(w, nullptr);
    PumpMessages();
    g_seen.clear();

    PostMessageA(w, WM_APP, 0, 0);
    PostMessageA(w, WM_APP + 1, 0, 0);
    PostMessageA(w, WM_KEYDOWN, 'A', 0x001E0001); // translated into a WM_CHAR
    EXPECT_FALSE(PumpMessages());
    // In the order they were posted: the handler's before the key's WM_CHAR.
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_APP, WM_APP + 1, WM_APP + 2, WM_CHAR}));

    g_seen.clear();
    PostQuitMessage(0);
    PostMessageA(w, WM_APP, 0, 0);
    EXPECT_TRUE(PumpMessages());
    EXPECT_EQ(g_seen, std::vector<UINT>{WM_APP});
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)); // nothing left, the quit neither
    DestroyWindow(w);
    UnregisterClassA(wc.lpszClassName, wc.hInstance);
}
