// Image maps in the control's window: a picture decoded by the system and
// drawn larger than it is, clicked and hovered with real messages.

// GCC 12 warns wrongly about string concatenation at -O3 (its bug 105651).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "htmlview/HTMLViewer.h"

namespace {

std::vector<uint8_t> ReadData(const std::string& name) {
    std::ifstream f(std::string(EBOOK_SOURCE_DIR) + "/tests/htmlview/data/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

TEST(HtImageMapWindow, AreasOfAScaledPictureClickAndShowTheHand) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "HtImageMapTestFrame";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, wc.lpszClassName, "test", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                                  0, 0, 400, 300, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(parent, nullptr);
    {
        THTMLViewer v;
        v.BorderStyle = htNone;
        ASSERT_NE(v.CreateHandle(parent, 0, 0, 300, 200), nullptr);
        TMemoryStream stream;
        v.OnImageRequest = [&](TObject*, const std::string& src, TMemoryStream*& s) {
            std::vector<uint8_t> bytes = ReadData(src);
            if (bytes.empty()) return;
            stream.SetPosition(0);
            stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
            s = &stream;
        };
        std::vector<std::string> clicks;
        v.OnHotSpotClick = [&](TObject*, const std::string& src, bool& handled) {
            clicks.push_back(src);
            handled = true;
        };
        // blue.gif is 8x6, drawn ten times as large from (8, 8).
        v.LoadFromString("<img src=blue.gif usemap=#nav width=80 height=60 border=0><map name=nav>"
                         "<area shape=rect coords='0,0,4,6' href=left.htm>"
                         "<area shape=circle coords='6,3,2' href=right.htm></map>");
        auto at = [&](int x, int y) { return MAKELPARAM(8 + x, 8 + y); };
        HCURSOR hand = LoadCursor(nullptr, IDC_HAND), arrow = LoadCursor(nullptr, IDC_ARROW);
        struct Case {
            int x, y;
            const char* href;
        } cases[] = {{20, 30, "left.htm"}, {39, 59, "left.htm"}, {60, 30, "right.htm"}, {45, 5, ""}, {79, 0, ""}};
        for (const Case& c : cases) {
            SendMessageA(v.Handle(), WM_MOUSEMOVE, 0, at(c.x, c.y));
            EXPECT_EQ(GetCursor(), *c.href ? hand : arrow) << c.x << "," << c.y;
            SendMessageA(v.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at(c.x, c.y));
            SendMessageA(v.Handle(), WM_LBUTTONUP, 0, at(c.x, c.y));
        }
        std::vector<std::string> want = {"left.htm", "left.htm", "right.htm"};
        EXPECT_EQ(clicks, want);
    }
    DestroyWindow(parent);
}

}  // namespace
