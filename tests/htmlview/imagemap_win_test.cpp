// Image maps in the control's window: a picture decoded by the system and
// drawn larger than it is, clicked and hovered with real messages.

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/htmlview/viewer_frame_win.h"

namespace {

// Checks that image map areas follow a picture drawn larger than its own size. One callback
// supplies the picture's bytes, another records each clicked link and marks it handled. Every
// point is hovered and clicked by messages sent straight to the window, then cursor and links are
// compared.
TEST(HtImageMapWindow, AreasOfAScaledPictureClickAndShowTheHand) {
    THtViewerFrame f;
    ASSERT_NE(f.parent, nullptr);
    ASSERT_NE(f.v.Handle(), nullptr);
    THTMLViewer& v = f.v;
    TMemoryStream stream;
    v.OnImageRequest = [&](TObject*, const std::string& src, TMemoryStream*& s) {
        std::vector<uint8_t> bytes = ReadTestData(src);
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
    // System cursors are shared, so these handles can be compared with what GetCursor returns.
    HCURSOR hand = LoadCursor(nullptr, IDC_HAND), arrow = LoadCursor(nullptr, IDC_ARROW);
    struct Case {
        int x, y;
        const char* href;
    } cases[] = {{20, 30, "left.htm"},
                 {39, 59, "left.htm"},
                 {60, 30, "right.htm"},
                 {45, 5, ""},
                 {79, 0, ""}};
    // Areas scale by ten with the picture: the rectangle ends at (40,60), so (39,59) is just
    // inside; the circle has centre (60,30) and radius 20, so (45,5), about 29 away, misses both.
    for (const Case& c : cases) {
        SendMessageA(v.Handle(), WM_MOUSEMOVE, 0, at(c.x, c.y));
        EXPECT_EQ(GetCursor(), *c.href ? hand : arrow) << c.x << "," << c.y;
        SendMessageA(v.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at(c.x, c.y));
        SendMessageA(v.Handle(), WM_LBUTTONUP, 0, at(c.x, c.y));
    }
    // Points outside both areas must add no entry.
    std::vector<std::string> want = {"left.htm", "left.htm", "right.htm"};
    EXPECT_EQ(clicks, want);
}

} // namespace
