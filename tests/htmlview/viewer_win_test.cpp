// The control's window under Windows: painting, pictures decoded by the
// system, scrolling, wheel and keys, link clicks and the clipboard, driven
// by real messages and checked on the window's pixels.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "base/handles_win.h"
#include "htmlview/HTMLViewer.h"
#include "htmlview/docview.h"
#include "htmlview/gdihost_win.h"
#include "htmlview/recordhost.h"
#include "tests/htmlview/viewer_frame_win.h"

namespace {

using Frame = THtViewerFrame;

TEST(HtmlViewerWindow, PaintsBackgroundTextAndTables) {
    Frame f;
    RECT rc;
    GetClientRect(f.v.Handle(), &rc);
    EXPECT_EQ(rc.right, 300);
    EXPECT_EQ(f.v.ClientWidth(), 300);
    f.v.LoadFromString("<font size=7 color=red>WWW</font>"
                       "<table cellspacing=0 cellpadding=0><tr><td bgcolor=#00FF00 width=50 "
                       "height=30>&nbsp;</table>");
    EXPECT_EQ(f.Pixel(250, 190), RGB(0xFF, 0xFF, 0xFA));
    EXPECT_GT(f.Count(RGB(255, 0, 0), 8, 8, 120, 60), 100);
    // The green cell sits under the line of large text.
    int line = f.v.DocumentHeight() - 8 - 30;
    EXPECT_EQ(f.Pixel(20, line + 15), RGB(0, 255, 0));
    EXPECT_EQ(f.Pixel(70, line + 15), RGB(0xFF, 0xFF, 0xFA));
}

TEST(HtmlViewerWindow, PicturesDecodeBySystem) {
    Frame f;
    TMemoryStream stream;
    f.v.OnImageRequest = [&](TObject*, const std::string& src, TMemoryStream*& s) {
        std::vector<uint8_t> bytes = ReadTestData(src);
        if (bytes.empty()) return;
        stream.SetPosition(0);
        stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        s = &stream;
    };
    f.v.LoadFromString(
        "<img src=yellow.bmp width=40 height=30><img src=green.png width=40 height=30>"
        "<img src=blue.gif width=40 height=30><img src=red.jpg width=40 height=30>"
        "<img src=nothere.gif width=40 height=30>");
    struct Case {
        int x;
        COLORREF colour;
    } cases[] = {{8 + 20, RGB(255, 255, 0)}, {48 + 20, RGB(0, 255, 0)}, {88 + 20, RGB(0, 0, 255)}};
    for (const auto& c : cases)
        EXPECT_EQ(f.Pixel(c.x, 8 + 15), c.colour) << c.x;
    COLORREF jpeg = f.Pixel(128 + 20, 8 + 15); // lossy: near red
    EXPECT_GT(GetRValue(jpeg), 230);
    EXPECT_LT(GetGValue(jpeg), 30);
    EXPECT_EQ(f.Pixel(168 + 20, 8 + 15), RGB(0xFF, 0xFF, 0xFA)); // missing: empty box
    EXPECT_EQ(f.Pixel(168, 8 + 15), RGB(0x80, 0x80, 0x80));

    // Transparent parts show the page behind them.
    f.v.LoadFromString("<body bgcolor=#00FF00><img src=clearright.gif width=80 height=30>"
                       "<img src=clearright.png width=80 height=30>");
    for (int x : {8, 88}) {
        EXPECT_EQ(f.Pixel(x + 10, 8 + 15), RGB(255, 0, 255)) << x;
        EXPECT_EQ(f.Pixel(x + 70, 8 + 15), RGB(0, 255, 0)) << x;
    }

    // A cell's background picture is tiled inside the cell and no further.
    f.v.LoadFromString(
        "<table cellspacing=4 cellpadding=0><tr><td width=30 height=20 background=yellow.bmp>&nbsp;"
        "</table>");
    EXPECT_EQ(f.Pixel(8 + 4 + 15, 8 + 4 + 10), RGB(255, 255, 0));
    EXPECT_EQ(f.Pixel(8 + 4 + 15, 8 + 4 + 21), RGB(0xFF, 0xFF, 0xFA));
    EXPECT_EQ(f.Pixel(8 + 4 + 31, 8 + 4 + 10), RGB(0xFF, 0xFF, 0xFA));
}

TEST(HtmlViewerWindow, ScrollBarWheelAndKeys) {
    Frame f;
    std::string page;
    for (int i = 0; i < 60; ++i)
        page += "<p>paragraph " + std::to_string(i);
    f.v.LoadFromString(page);
    int h = f.v.DocumentHeight();
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(f.v.Handle(), SB_VERT, &si);
    EXPECT_EQ(si.nMax, h - 1);
    EXPECT_EQ(si.nPage, 200u);
    SendMessageA(f.v.Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(f.v.Position(), 180);
    SendMessageA(f.v.Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(f.v.Position(), 200);
    GetScrollInfo(f.v.Handle(), SB_VERT, &si);
    EXPECT_EQ(si.nPos, 200);
    SendMessageA(f.v.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(f.v.Position(), 260);
    SendMessageA(f.v.Handle(), WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(f.v.Position(), h - 200);
    SendMessageA(f.v.Handle(), WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(f.v.Position(), 0);
    SendMessageA(f.v.Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(f.v.Position(), h - 200);
}

TEST(HtmlViewerWindow, ClickOnLinkRaisesHotSpotClick) {
    Frame f;
    std::vector<std::string> clicks;
    f.v.OnHotSpotClick = [&](TObject* sender, const std::string& src, bool& handled) {
        EXPECT_EQ(sender, &f.v);
        clicks.push_back(src);
        handled = true;
    };
    f.v.LoadFromString("<a href=\"page2.htm#top\"><font size=6>Next page</font></a>");
    // Over the link: hover colour, hand cursor.
    SendMessageA(f.v.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    EXPECT_GT(f.Count(RGB(255, 0, 0), 8, 8, 100, 45), 50);
    EXPECT_EQ(f.Count(RGB(0, 0, 255), 8, 8, 100, 45), 0);
    SendMessageA(f.v.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    SendMessageA(f.v.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], "page2.htm#top");
    SendMessageA(f.v.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 150));
    SendMessageA(f.v.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(250, 150));
    EXPECT_EQ(clicks.size(), 1u);
    // Away from it: link colour again.
    SendMessageA(f.v.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(250, 150));
    EXPECT_GT(f.Count(RGB(0, 0, 255), 8, 8, 100, 45), 50);
}

TEST(HtmlViewerWindow, CopyPutsPlainTextOnTheClipboard) {
    Frame f;
    f.v.LoadFromString("<p>Caf&eacute; <b>au</b> lait<p>second");
    // Drag across the first line.
    SendMessageA(f.v.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 20));
    SendMessageA(f.v.Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(290, 20));
    SendMessageA(f.v.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(290, 20));
    EXPECT_EQ(f.v.SelText(), "Caf\xE9 au lait");
    ASSERT_TRUE(f.v.CopyToClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    std::string got = data ? static_cast<const char*>(GlobalLock(data)) : "";
    if (data) GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(got, "Caf\xE9 au lait");
}

TEST(HtmlViewerWindow, BoundsVisibilityAndClear) {
    Frame f;
    f.v.LoadFromString("<p>text");
    f.v.SetBounds(10, 20, 200, 100);
    RECT rc;
    GetClientRect(f.v.Handle(), &rc);
    EXPECT_EQ(f.v.ClientHeight(), 100);
    EXPECT_EQ(f.v.ClientWidth(), rc.right);
    f.v.SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(f.v.Handle()));
    f.v.SetVisible(true);
    EXPECT_TRUE(IsWindowVisible(f.v.Handle()));
    int sounds = 0;
    f.v.OnSoundRequest = [&](TObject*, const std::string& src, int, bool) {
        sounds += src.empty();
    };
    f.v.Clear();
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(f.v.DocumentHeight(), 0);
}

} // namespace

namespace {

// Printing onto a bitmap: the pages a long document takes, each painted
// with the margins and without cutting a line.
TEST(HtmlViewerWindow, PrintPagesOntoADevice) {
    Frame f;
    std::string page;
    for (int i = 0; i < 200; ++i)
        page += "<p><font color=red>Line " + std::to_string(i) + "</font>";
    f.v.LoadFromString(page);
    f.v.PrintMarginLeft = f.v.PrintMarginTop = 2.54; // one inch
    TWindowDC screen(nullptr);
    TScopedMemDC device(CreateCompatibleDC(screen.Get()));
    HDC dc = device.Get();
    int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    TScopedBitmap bmp(CreateCompatibleBitmap(screen.Get(), w, h));
    TSelectObject selected(dc, bmp.Get());
    int pages = f.v.PrintPageCount(dc);
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    // About 200 paragraphs of 34px in the printable height.
    int perPage = (h - 2 * dpi) * 96 / dpi / 34;
    EXPECT_GE(pages, 200 / perPage);
    EXPECT_LE(pages, 200 / perPage + 2);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ASSERT_TRUE(f.v.PaintPrintPage(dc, 2));
    EXPECT_FALSE(f.v.PaintPrintPage(dc, pages + 1));
    EXPECT_FALSE(f.v.PaintPrintPage(dc, 0));
    // The margins stay unpainted; the page is paper white with red text.
    EXPECT_EQ(GetPixel(dc, dpi / 2, dpi / 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, dpi + 2, dpi + 2), RGB(255, 255, 255));
    int red = 0;
    for (int y = dpi; y < dpi + 200; ++y)
        for (int x = dpi; x < dpi + 100; ++x)
            red += GetPixel(dc, x, y) == RGB(255, 0, 0);
    EXPECT_GT(red, 50);
    // No document: nothing to print.
    f.v.Clear();
    EXPECT_EQ(f.v.Print(1, 999), 0);
}

} // namespace

namespace {

// A page that asks for hundreds of fonts does not use up the process's
// drawing objects: past the cap a request gets the nearest size made.
TEST(HtmlViewerWindow, FontsAreCapped) {
    TScopedMemDC dc(CreateCompatibleDC(nullptr));
    {
        THtGdiHost host(dc.Get(), nullptr, nullptr);
        THtFontSpec spec;
        spec.Face = "Arial";
        for (int i = 1; i <= 600; ++i) {
            spec.SizePx = i;
            int id = host.Font(spec);
            ASSERT_GE(id, 0);
            EXPECT_GT(host.TextWidth(id, "x"), 0);
        }
        EXPECT_EQ(host.FontCount(), THtGdiHost::kMaxFonts);
        spec.SizePx = 20;
        EXPECT_EQ(host.Font(spec), 19); // made before the cap: its own
        spec.SizePx = 500;
        EXPECT_EQ(host.Font(spec), static_cast<int>(THtGdiHost::kMaxFonts) - 1); // the largest made
    }
    Frame f;
    std::string page;
    for (int i = 1; i <= 600; ++i)
        page += "<span style='font-size:" + std::to_string(i) + "px'>x</span>";
    f.v.LoadFromString(page);
    RedrawWindow(f.v.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_GT(f.v.DocumentHeight(), 256);
}

} // namespace

namespace {

// A link handler that throws inside the window procedure: the message
// returns, the window goes on painting, scrolling and raising clicks.
TEST(HtmlViewerWindow, ThrowingClickHandlerStaysInsideTheWindow) {
    Frame f;
    int clicks = 0;
    f.v.OnHotSpotClick = [&](TObject*, const std::string&, bool&) {
        ++clicks;
        throw std::runtime_error("cannot open");
    };
    f.v.OnImageRequest = [&](TObject*, const std::string&, TMemoryStream*&) { throw 1; };
    std::string page = "<a href=#end><font size=6>Go</font></a><img src=x.gif width=40 height=30>";
    for (int i = 0; i < 40; ++i)
        page += "<p>filler";
    page += "<a name=end>end</a>";
    f.v.LoadFromString(page);
    for (int round = 1; round <= 2; ++round) {
        SendMessageA(f.v.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 20));
        SendMessageA(f.v.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(12, 20));
        EXPECT_EQ(clicks, round);
        EXPECT_EQ(f.v.Position(), 0);
    }
    EXPECT_EQ(GetCapture(), nullptr);
    SendMessageA(f.v.Handle(), WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(f.v.Position(), 180);
    // A new size lays the page out again (asking for the picture again).
    f.v.SetBounds(0, 0, 250, 150);
    PumpMessages();
    EXPECT_EQ(f.Pixel(5, 5), RGB(0xFF, 0xFF, 0xFA));
}

} // namespace

namespace {

// The horizontal bar is there only while the page is wider than the window.
TEST(HtmlViewerWindow, HorizontalBarOnlyForWidePages) {
    Frame f;
    auto hasBar = [&] { return (GetWindowLongA(f.v.Handle(), GWL_STYLE) & WS_HSCROLL) != 0; };
    f.v.LoadFromString("<p>narrow");
    PumpMessages();
    EXPECT_FALSE(hasBar());
    f.v.LoadFromString("<table width=600><tr><td>wide</table>");
    PumpMessages();
    EXPECT_TRUE(hasBar());
    EXPECT_EQ(f.v.ClientHeight(), 200 - GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(f.v.ClientWidth(), 300);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(f.v.Handle(), SB_HORZ, &si);
    EXPECT_EQ(si.nMax, f.v.DocumentWidth() - 1);
    EXPECT_EQ(si.nPage, 300u);
    SendMessageA(f.v.Handle(), WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(f.v.HPosition(), 20);
    SendMessageA(f.v.Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(f.v.HPosition(), 40);
    SendMessageA(f.v.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(f.v.HPosition(), 100);
    EXPECT_EQ(f.v.Position(), 0);
    SendMessageA(f.v.Handle(), WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(f.v.HPosition(), f.v.DocumentWidth() - 300);
    GetScrollInfo(f.v.Handle(), SB_HORZ, &si);
    EXPECT_EQ(si.nPos, f.v.HPosition());
    f.v.LoadFromString("<p>narrow again");
    PumpMessages();
    EXPECT_FALSE(hasBar());
    EXPECT_EQ(f.v.ClientHeight(), 200);
    EXPECT_EQ(f.v.HPosition(), 0);
}

// Words drawn in one call land on the pixels the word-by-word calls give,
// whether each word is where the text before it ends or moved off it
// (underlined words moved off it differ there on purpose: their line runs
// on under the spaces, see UnderlinedWordsKeepOneLine).
TEST(HtmlViewerWindow, WordsInOneCallDrawAsWordByWord) {
    struct Case {
        bool Underline;
        int Shift[4]; // pixels each word is moved from its natural place
    };
    const Case cases[] = {{false, {0, 0, 0, 0}}, {false, {0, 3, 2, -1}}, {true, {0, 0, 0, 0}}};
    const std::string text = "Wave fjord, taffy jig";
    for (const Case& c : cases) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(bi.bmiHeader), 240, -30, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        TScopedMemDC owned(CreateCompatibleDC(nullptr));
        HDC dc = owned.Get();
        void* bits[2] = {};
        TScopedBitmap bmp[2] = {
            TScopedBitmap(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits[0], nullptr, 0)),
            TScopedBitmap(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits[1], nullptr, 0))};
        ASSERT_TRUE(bmp[0] && bmp[1]);
        for (int k = 0; k < 2; ++k) {
            TSelectObject selected(dc, bmp[k].Get());
            {
                THtGdiHost host(dc, nullptr, nullptr);
                THtFontSpec spec;
                spec.Face = "Arial";
                spec.SizePx = 13;
                spec.Size = 13.333;
                spec.Underline = c.Underline;
                int font = host.Font(spec);
                host.FillRect({0, 0, 240, 30}, 0xFFFFFF);
                std::vector<THtHost::TWordAt> words;
                for (size_t at = 0, i = 0; at < text.size(); ++i) {
                    words.push_back(
                        {at, 5 + host.TextWidth(font, std::string_view(text).substr(0, at)) +
                                 c.Shift[i]});
                    size_t space = text.find(' ', at);
                    at = space == std::string::npos ? text.size() : space + 1;
                }
                if (k == 0)
                    host.DrawWords(font, 20, text, words, 0x000000);
                else
                    host.THtHost::DrawWords(font, 20, text, words, 0x000000);
            }
        }
        GdiFlush();
        const auto* a = static_cast<const uint32_t*>(bits[0]);
        const auto* b = static_cast<const uint32_t*>(bits[1]);
        int inked = 0, differ = 0;
        for (int i = 0; i < 240 * 30; ++i) {
            inked += (a[i] & 0xFFFFFF) != 0xFFFFFF;
            differ += a[i] != b[i];
        }
        EXPECT_GT(inked, 100) << c.Underline;
        EXPECT_EQ(differ, 0) << c.Underline << " " << c.Shift[1];
    }
}

} // namespace

namespace {

// A 32-bit top-down DIB section selected into a memory DC.
struct Canvas {
    TScopedMemDC owned{CreateCompatibleDC(nullptr)};
    HDC dc = owned.Get();
    TScopedBitmap bmp;
    std::optional<TSelectObject> selected; // goes first
    uint32_t* bits = nullptr;
    int w, h;
    Canvas(int width, int height) : w(width), h(height) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(bi.bmiHeader), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        bmp.Reset(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0));
        bits = static_cast<uint32_t*>(p);
        selected.emplace(dc, bmp.Get());
    }
    // The pixels, 0x00RRGGBB, after the device's drawing is done.
    std::vector<uint32_t> Pixels() const {
        GdiFlush();
        std::vector<uint32_t> px(bits, bits + static_cast<size_t>(w) * h);
        for (uint32_t& p : px)
            p &= 0xFFFFFF;
        return px;
    }
};

// The pixels of a bitmap of any kind, read back as 32-bit top-down rows.
std::vector<uint32_t> ReadBack(HDC dc, HBITMAP bmp, int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(bi.bmiHeader), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    GdiFlush();
    EXPECT_EQ(GetDIBits(dc, bmp, 0, static_cast<UINT>(h), px.data(), &bi, DIB_RGB_COLORS), h);
    for (uint32_t& p : px)
        p &= 0xFFFFFF;
    return px;
}

int Differ(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// The host's fills give the pixels of the system's own opaque fill, edges
// included.
TEST(HtmlViewerWindow, FillsAreTheSystemsOpaqueFills) {
    struct Case {
        THtRect R;
        THtColor Colour;
    } cases[] = {{{0, 0, 64, 48}, 0xFFFFFF},   {{3, 5, 40, 6}, 0x6A240A},
                 {{-10, -10, 5, 7}, 0x010203}, {{60, 40, 100, 90}, 0x000000},
                 {{10, 10, 11, 30}, 0xFEFDFC}, {{20, 20, 20, 30}, 0x00FF00}};
    Canvas a(64, 48), b(64, 48);
    THtGdiHost host(a.dc, nullptr, nullptr);
    for (const Case& c : cases) {
        host.FillRect(c.R, c.Colour);
        RECT rc{c.R.Left, c.R.Top, c.R.Right, c.R.Bottom};
        SetBkColor(b.dc, c.Colour);
        if (!c.R.Empty()) ExtTextOutA(b.dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
        EXPECT_EQ(Differ(a.Pixels(), b.Pixels()), 0)
            << c.R.Left << "," << c.R.Top << " " << std::hex << c.Colour;
    }
    EXPECT_EQ(a.Pixels()[5 * 64 + 30],
              0x0A246Au); // the selection's blue, where the second case put it
}

// A page painted through the host gives the same pixels on a back buffer
// of either kind, and when its calls are recorded and then drawn, also
// when a change (the link under the mouse) is drawn only where it is.
TEST(HtmlViewerWindow, BackBufferKindsAndRecordingPaintTheSame) {
    const int w = 320, h = 240;
    TScopedMemDC compatible;
    TScopedBitmap ddb;
    {
        TWindowDC screen(nullptr);
        compatible.Reset(CreateCompatibleDC(screen.Get()));
        ddb.Reset(CreateCompatibleBitmap(screen.Get(), w, h));
    }
    TSelectObject ddbIn(compatible.Get(), ddb.Get());
    Canvas direct(w, h), recorded(w, h), hovered(w, h);
    std::vector<uint32_t> firstRecorded;
    TScopedMemDC measure(CreateCompatibleDC(nullptr));
    {
        THtGdiHost host(measure.Get(), nullptr, nullptr);
        THtRecordingHost recorder(host);
        THtDocumentView view;
        view.SetHost(&recorder);
        view.Resize(w, h);
        THtViewSettings settings;
        settings.Style.FontName = "Arial";
        view.Load("<body bgcolor=#FFFFF0><h2>Heading</h2><p>Plain, <b>bold</b>, <i>slanted</i> and "
                  "<a href=x>a link with words</a> <u>under</u> <s>struck</s>, again and again to "
                  "wrap the "
                  "line.<table border=1 cellpadding=3><tr><td "
                  "bgcolor=#C0FFC0>cell<td>other</table><tt>code</tt>",
                  settings);
        view.SelectAll();
        THtPaintState st = view.PaintState();
        st.SelEnd.Char = 3; // a part of the first line: selected words between plain ones
        st.SelEnd.Item = st.SelStart.Item + 2;
        THtRect clip{0, 0, w, h};
        host.SetDC(direct.dc);
        PaintDisplayList(host, view.List(), st, clip, 0, 0);
        host.SetDC(compatible.Get());
        PaintDisplayList(host, view.List(), st, clip, 0, 0);
        host.SetDC(recorded.dc);
        recorder.BeginRecording();
        PaintDisplayList(recorder, view.List(), st, clip, 0, 0);
        EXPECT_EQ(Differ(recorded.Pixels(), std::vector<uint32_t>(static_cast<size_t>(w) * h, 0)),
                  0);
        EXPECT_TRUE(recorder.EndRecording(true));
        size_t all = recorder.LastDrawn();
        // The same calls again onto a buffer that holds them: nothing drawn.
        recorder.BeginRecording();
        PaintDisplayList(recorder, view.List(), st, clip, 0, 0);
        EXPECT_FALSE(recorder.EndRecording(false));
        EXPECT_EQ(recorder.LastDrawn(), 0u);
        firstRecorded = recorded.Pixels();

        // The link under the mouse: only the part around it drawn again,
        // giving the pixels of the whole page painted so.
        THtPaintState hover = st;
        hover.HoverLink = 0;
        hover.OverLink = 0x0000FF;
        recorder.BeginRecording();
        PaintDisplayList(recorder, view.List(), hover, clip, 0, 0);
        EXPECT_TRUE(recorder.EndRecording(false));
        EXPECT_GT(recorder.LastDrawn(), 1u);
        EXPECT_LT(recorder.LastDrawn(), all / 2);
        host.SetDC(hovered.dc);
        PaintDisplayList(host, view.List(), hover, clip, 0, 0);
        host.SetDC(measure.Get());
    }
    std::vector<uint32_t> want = direct.Pixels();
    int inked = 0;
    for (uint32_t p : want)
        inked += p != 0xFFFFF0 && p != 0xC0FFC0;
    EXPECT_GT(inked, 1000);
    EXPECT_EQ(Differ(ReadBack(compatible.Get(), ddb.Get(), w, h), want), 0);
    EXPECT_EQ(Differ(firstRecorded, want), 0);
    int red = 0;
    for (uint32_t p : hovered.Pixels())
        red += p == 0xFF0000;
    EXPECT_GT(red, 20);
    EXPECT_EQ(Differ(recorded.Pixels(), hovered.Pixels()), 0);
}

// List bullets are drawn among the recorded calls, in their place: the
// first recorded paint of a list (the window's first paint of a page) shows
// them as a paint straight onto the device does.
TEST(HtmlViewerWindow, RecordedPaintsKeepTheBullets) {
    const int w = 200, h = 100;
    Canvas direct(w, h), recorded(w, h);
    TScopedMemDC measure(CreateCompatibleDC(nullptr));
    THtGdiHost host(measure.Get(), nullptr, nullptr);
    THtRecordingHost recorder(host);
    THtDocumentView view;
    view.SetHost(&recorder);
    view.Resize(w, h);
    view.Load("<ul><li>disc<ul><li>ring<ul><li>square</ul></ul></ul>", THtViewSettings());
    THtRect clip{0, 0, w, h};
    host.SetDC(direct.dc);
    PaintDisplayList(host, view.List(), view.PaintState(), clip, 0, 0);
    host.SetDC(recorded.dc);
    recorder.BeginRecording();
    PaintDisplayList(recorder, view.List(), view.PaintState(), clip, 0, 0);
    EXPECT_TRUE(recorder.EndRecording(true));
    host.SetDC(measure.Get());
    std::vector<uint32_t> want = direct.Pixels();
    int bullets = 0; // ink left of the first item's text, at 40
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 38; ++x)
            bullets += want[static_cast<size_t>(y * w + x)] != 0xFFFFFF;
    EXPECT_GT(bullets, 10);
    EXPECT_EQ(Differ(recorded.Pixels(), want), 0);
}

// The window keeps its back buffer between paints: every change still
// shows, a picture of the next page that takes the same id and place as
// the last one's included, and a repaint of part of the window copies the
// pixels the whole paint gave.
TEST(HtmlViewerWindow, KeptBackBufferShowsEveryChange) {
    Frame f;
    TMemoryStream stream;
    f.v.OnImageRequest = [&](TObject*, const std::string& src, TMemoryStream*& s) {
        std::vector<uint8_t> bytes = ReadTestData(src);
        stream.SetPosition(0);
        stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        s = &stream;
    };
    f.v.LoadFromString("<img src=yellow.bmp width=40 height=30>");
    EXPECT_EQ(f.Pixel(28, 23), RGB(255, 255, 0));
    f.v.LoadFromString("<img src=blue.gif width=40 height=30>");
    EXPECT_EQ(f.Pixel(28, 23), RGB(0, 0, 255));

    // Settings read at paint time, with nothing else changed.
    f.v.LoadFromString("<a href=x><font size=6>Link</font></a>");
    int before = f.Count(RGB(0, 0, 255), 0, 0, 120, 60);
    f.v.htOptions = htOverLinksActive; // underlines again
    int after = f.Count(RGB(0, 0, 255), 0, 0, 120, 60);
    EXPECT_GT(after, before + 20);

    // A band repainted alone from the kept buffer.
    HWND h = f.v.Handle();
    RECT rc;
    GetClientRect(h, &rc);
    auto grab = [&] {
        TWindowDC wdc(h);
        Canvas c(rc.right, rc.bottom);
        BitBlt(c.dc, 0, 0, rc.right, rc.bottom, wdc.Get(), 0, 0, SRCCOPY);
        return c.Pixels();
    };
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    std::vector<uint32_t> whole = grab();
    RECT band{0, 10, rc.right, 30};
    RedrawWindow(h, &band, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(Differ(grab(), whole), 0);
    SendMessageA(h, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20)); // hover colour: red
    EXPECT_GT(f.Count(RGB(255, 0, 0), 0, 0, 120, 60), 50);
    EXPECT_EQ(f.Count(RGB(0, 0, 255), 0, 0, 120, 60), 0);
}

} // namespace

namespace {

// The bars are drawn again only when they would look different, the
// vertical one at the update after the text's: after each scroll by a
// little, the bar on the screen is the one a full redraw of the window's
// frame gives.
TEST(HtmlViewerWindow, ScrollBarRedrawnWhenItsLookChanges) {
    Frame f;
    std::string page;
    for (int i = 0; i < 300; ++i)
        page += "<p>paragraph " + std::to_string(i);
    f.v.LoadFromString(page);
    HWND h = f.v.Handle();
    SCROLLBARINFO sbi{};
    sbi.cbSize = sizeof sbi;
    ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &sbi));
    RECT wr;
    GetWindowRect(h, &wr);
    RECT bar = sbi.rcScrollBar;
    OffsetRect(&bar, -wr.left, -wr.top);
    int bw = bar.right - bar.left, bh = bar.bottom - bar.top;
    ASSERT_GT(bw, 0);
    ASSERT_GT(bh, 0);
    auto grab = [&] {
        HDC wdc = GetWindowDC(h);
        Canvas c(bw, bh);
        BitBlt(c.dc, 0, 0, bw, bh, wdc, bar.left, bar.top, SRCCOPY);
        ReleaseDC(h, wdc);
        return c.Pixels();
    };
    int thumbMoves = 0, last = sbi.xyThumbTop;
    for (int pos = 0; pos < 400; pos += 7) {
        f.v.SetPosition(pos);
        UpdateWindow(h); // the text
        UpdateWindow(h); // then the bar, when it changed
        std::vector<uint32_t> shown = grab();
        GetScrollBarInfo(h, OBJID_VSCROLL, &sbi);
        thumbMoves += sbi.xyThumbTop != last;
        last = sbi.xyThumbTop;
        RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        ASSERT_EQ(Differ(shown, grab()), 0) << pos;
    }
    EXPECT_GT(thumbMoves, 3);
    EXPECT_LT(thumbMoves, 50); // some scrolls left the thumb where it was
}

} // namespace

namespace {

int CALLBACK FaceFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// Text with spaces in it (preformatted, leading, trailing, runs of them)
// puts every glyph where one ExtTextOut of the whole text with the same
// advances puts it.
// A face the system has under this name, so that the host takes it as it is.
std::string InstalledFace() {
    for (const char* name :
         {"Liberation Mono", "Courier New", "DejaVu Sans Mono", "Tahoma", "Arial"}) {
        LOGFONTA lf{};
        lf.lfCharSet = DEFAULT_CHARSET;
        std::strcpy(lf.lfFaceName, name);
        bool found = false;
        TWindowDC screen(nullptr);
        EnumFontFamiliesExA(screen.Get(), &lf, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
        if (found) return name;
    }
    return "";
}

TEST(HtmlViewerWindow, TextWithSpacesDrawsAsTheWholeText) {
    const std::string texts[] = {"  lead", "trail  ", "a  b   c d", " ", "x", "mid dle\xA0nbsp"};
    std::string face = InstalledFace();
    ASSERT_FALSE(face.empty());
    for (bool underline : {false, true})
        for (const std::string& text : texts) {
            Canvas a(200, 30), b(200, 30);
            THtGdiHost host(a.dc, nullptr, nullptr);
            THtFontSpec spec;
            spec.Face = face;
            spec.SizePx = 13;
            spec.Size = 13.333;
            spec.Underline = underline;
            int font = host.Font(spec);
            host.FillRect({0, 0, 200, 30}, 0xFFFFFF);
            host.DrawText(font, 7, 20, text, 0x000000);

            // The reference: the whole text in one call, each glyph advanced
            // by the width the host measures.
            TScopedFont hf(CreateFontA(-13, 0, 0, 0, FW_NORMAL, FALSE, underline, FALSE,
                                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
            std::optional<TSelectObject> selected(std::in_place, b.dc, hf.Get());
            std::vector<int> dx;
            for (size_t i = 0; i < text.size(); ++i)
                dx.push_back(host.TextWidth(font, std::string_view(text).substr(0, i + 1)) -
                             host.TextWidth(font, std::string_view(text).substr(0, i)));
            RECT all{0, 0, 200, 30};
            FillRect(b.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            SetBkMode(b.dc, TRANSPARENT);
            SetTextAlign(b.dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
            ExtTextOutA(b.dc, 7, 20, 0, nullptr, text.data(), static_cast<UINT>(text.size()),
                        dx.data());
            selected.reset();
            std::vector<uint32_t> got = a.Pixels(), want = b.Pixels();
            int inked = 0;
            for (uint32_t p : want)
                inked += p != 0xFFFFFF;
            EXPECT_GT(inked, text == " " && !underline ? -1 : 5) << text;
            EXPECT_EQ(Differ(got, want), 0) << "'" << text << "' " << underline;
        }
}

// Underlined words of one line, the later ones off their natural place
// (justified, or placed at fractional widths): the underline runs on under
// the spaces, as GDI draws it for one call of the whole text.
TEST(HtmlViewerWindow, UnderlinedWordsKeepOneLine) {
    Canvas a(220, 30), b(220, 30);
    THtGdiHost host(a.dc, nullptr, nullptr);
    std::string face = InstalledFace();
    ASSERT_FALSE(face.empty());
    THtFontSpec spec;
    spec.Face = face;
    spec.SizePx = 13;
    spec.Size = 13.333;
    spec.Underline = true;
    int font = host.Font(spec);
    host.FillRect({0, 0, 220, 30}, 0xFFFFFF);
    const std::string text = "one two three";
    int x0 = 7, x1 = x0 + host.TextWidth(font, "one ") + 3,
        x2 = x1 + host.TextWidth(font, "two ") + 5;
    host.DrawWords(font, 20, text, {{0, x0}, {4, x1}, {8, x2}}, 0x000000);

    LOGFONTA lf{};
    lf.lfHeight = -13;
    lf.lfUnderline = TRUE;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, face.c_str());
    TScopedFont hf(CreateFontIndirectA(&lf));
    std::optional<TSelectObject> selected(std::in_place, b.dc, hf.Get());
    std::vector<int> dx;
    int pen = x0;
    for (size_t i = 0; i < text.size(); ++i) {
        size_t start = i < 4 ? 0 : i < 8 ? 4 : 8;
        int wordX = start == 0 ? x0 : start == 4 ? x1 : x2;
        int next =
            i + 1 == 4 ? x1
            : i + 1 == 8
                ? x2
                : wordX + host.TextWidth(font, std::string_view(text).substr(start, i + 1 - start));
        dx.push_back(next - pen);
        pen = next;
    }
    RECT all{0, 0, 220, 30};
    FillRect(b.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(b.dc, TRANSPARENT);
    SetTextAlign(b.dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    ExtTextOutA(b.dc, x0, 20, 0, nullptr, text.data(), static_cast<UINT>(text.size()), dx.data());
    selected.reset();
    std::vector<uint32_t> got = a.Pixels(), want = b.Pixels();
    // The reference has a row inked from the first word to the last.
    bool line = false;
    for (int y = 20; y < 30 && !line; ++y) {
        bool all_inked = true;
        for (int x = x0 + 1; x < x2; ++x)
            all_inked = all_inked && want[static_cast<size_t>(y * 220 + x)] != 0xFFFFFF;
        line = all_inked;
    }
    EXPECT_TRUE(line);
    EXPECT_EQ(Differ(got, want), 0);
}

} // namespace

namespace {

// Text in a font id the host never gave out draws nothing, whether drawn at
// once or recorded first.
TEST(HtmlViewerWindow, TextInAnUnknownFontDrawsNothing) {
    Canvas c(40, 20);
    THtGdiHost host(c.dc, nullptr, nullptr);
    THtRecordingHost recorder(host);
    host.FillRect({0, 0, 40, 20}, 0xFFFFFF);
    std::vector<uint32_t> before = c.Pixels();
    for (int font : {-1, 0, 7, 1 << 20}) {
        host.DrawText(font, 2, 15, "text", 0x000000);
        host.DrawWords(font, 15, "two words", {{0, 2}, {4, 20}}, 0x000000);
        recorder.BeginRecording();
        recorder.DrawText(font, 2, 15, "text", 0x000000);
        recorder.EndRecording(true);
    }
    EXPECT_EQ(Differ(c.Pixels(), before), 0);
}

} // namespace
