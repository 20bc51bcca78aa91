// Under Windows: parse + layout + first paint of an era-typical page in the
// control's window with real fonts, timed over repeated loads. Prints the
// median and best in milliseconds for a 20 KB and a 500 KB page, then where
// a paint's time goes: the painter's calls into the GDI host by kind (fills,
// text, pictures) on a back buffer of each kind, the copy to the window,
// what the window's paint message adds around them, a link under the mouse,
// and the scroll bar updates of a load. Pages named on the command line
// (real documentation, say) are timed the same way first, their linked
// style sheets and pictures read from beside them.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/handles_win.h"
#include "htmlview/HTMLViewer.h"
#include "htmlview/bench/pages.h"
#include "htmlview/docview.h"
#include "htmlview/gdihost_win.h"
#include "htmlview/recordhost.h"

namespace {

LARGE_INTEGER Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t;
}

double Ms(const LARGE_INTEGER& a, const LARGE_INTEGER& b) {
    static const double freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    return 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / freq;
}

double Since(const LARGE_INTEGER& a) {
    return Ms(a, Now());
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Forwards to a GDI host and adds up the time each kind of drawing call takes.
class TTimedHost : public THtHost {
  public:
    explicit TTimedHost(THtGdiHost& host) : host_(host) {}
    double First = 0, Fill = 0, Text = 0, Pictures = 0; // First: the fill of the whole buffer
    int FillCalls = 0, TextCalls = 0, FontChanges = 0;
    void Reset() {
        First = Fill = Text = Pictures = 0;
        FillCalls = TextCalls = FontChanges = 0;
        last_ = -1;
    }

    int Font(const THtFontSpec& spec) override { return host_.Font(spec); }
    THtFontMetrics Metrics(int font) override { return host_.Metrics(font); }
    int TextWidth(int font, std::string_view text) override { return host_.TextWidth(font, text); }
    void FillRect(const THtRect& r, THtColor colour) override {
        LARGE_INTEGER a = Now();
        host_.FillRect(r, colour);
        (FillCalls++ ? Fill : First) += Since(a);
    }
    void DrawText(int font, int x, int baselineY, std::string_view text, THtColor colour) override {
        LARGE_INTEGER a = Now();
        host_.DrawText(font, x, baselineY, text, colour);
        Text += Since(a);
        Count(font);
    }
    void DrawWords(int font, int baselineY, std::string_view text,
                   const std::vector<TWordAt>& words, THtColor colour) override {
        LARGE_INTEGER a = Now();
        host_.DrawWords(font, baselineY, text, words, colour);
        Text += Since(a);
        Count(font);
    }
    void DrawPicture(int picture, const THtRect& r) override {
        LARGE_INTEGER a = Now();
        host_.DrawPicture(picture, r);
        Pictures += Since(a);
    }
    void DrawPictureClipped(int picture, const THtRect& r, const THtRect& clip) override {
        LARGE_INTEGER a = Now();
        host_.DrawPictureClipped(picture, r, clip);
        Pictures += Since(a);
    }
    int DecodePicture(const uint8_t* data, size_t size, int& width, int& height) override {
        return host_.DecodePicture(data, size, width, height);
    }

  private:
    void Count(int font) {
        ++TextCalls;
        FontChanges += font != last_;
        last_ = font;
    }
    THtGdiHost& host_;
    int last_ = -1;
};

// The client area painted through a GDI host on a back buffer of one kind
// and copied to the window, as the window's paint does, part by part.
void Breakdown(HWND window, THTMLViewer& v, bool dibSection) {
    THtDocumentView& view = v.View();
    RECT rc;
    GetClientRect(window, &rc);
    TWindowDC windowDc(window);
    HDC wdc = windowDc.Get();
    TScopedMemDC memory(CreateCompatibleDC(wdc));
    HDC mem = memory.Get();
    TScopedBitmap bmp;
    if (dibSection) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(bi.bmiHeader), rc.right, -rc.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bmp.Reset(CreateDIBSection(wdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    } else {
        bmp.Reset(CreateCompatibleBitmap(wdc, rc.right, rc.bottom));
    }
    std::optional<TSelectObject> selected(std::in_place, mem, bmp.Get());
    std::vector<double> total, first, fill, text, pictures, blit, recordedDrawn, recordedKept;
    int fills = 0, texts = 0, changes = 0;
    {
        THtGdiHost gdi(mem, nullptr, nullptr);
        TTimedHost timed(gdi);
        THtPaintState st = view.PaintState();
        THtRect clip{view.HPosition(), view.Position(), view.HPosition() + rc.right,
                     view.Position() + rc.bottom};
        // Laid out again through this host: the list's font ids are its own.
        THtDisplayList list = view.LayoutFor(timed, view.ClientWidth());
        for (int i = 0; i < 30; ++i) {
            timed.Reset();
            LARGE_INTEGER a = Now();
            PaintDisplayList(timed, list, st, clip, -clip.Left, -clip.Top);
            GdiFlush();
            LARGE_INTEGER b = Now();
            BitBlt(wdc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
            GdiFlush();
            blit.push_back(Since(b));
            total.push_back(Ms(a, b));
            first.push_back(timed.First);
            fill.push_back(timed.Fill);
            text.push_back(timed.Text);
            pictures.push_back(timed.Pictures);
            fills = timed.FillCalls;
            texts = timed.TextCalls;
            changes = timed.FontChanges;
        }
        // The window's way: the calls recorded, then drawn only when they
        // differ from those the buffer holds.
        THtRecordingHost recorder(gdi);
        for (int i = 0; i < 30; ++i) {
            LARGE_INTEGER a = Now();
            recorder.BeginRecording();
            PaintDisplayList(recorder, list, st, clip, -clip.Left, -clip.Top);
            recorder.EndRecording(i % 2 == 0);
            GdiFlush();
            (i % 2 == 0 ? recordedDrawn : recordedKept).push_back(Since(a));
        }
    }
    selected.reset();
    double t = Median(total), b = Median(first), f = Median(fill), x = Median(text),
           p = Median(pictures);
    std::printf("  on a %s: paint %.2f ms = background %.2f + other fills %.2f (%d calls) + text "
                "%.2f (%d calls, "
                "%d font changes) + pictures %.2f + painter %.2f; copy to the window %.2f ms\n",
                dibSection ? "DIB section      " : "compatible bitmap", t, b, f, fills - 1, x,
                texts, changes, p, t - b - f - x - p, Median(blit));
    std::printf("    recorded and drawn %.2f ms; recorded, the same as the buffer holds, not drawn "
                "%.2f ms\n",
                Median(recordedDrawn), Median(recordedKept));
}

// What a font change and a text call cost apart from their pixels: one
// glyph drawn with the font kept and with two fonts taken in turn; and what
// the spaces of a line cost.
void TextCallCosts() {
    TScopedMemDC memory(CreateCompatibleDC(nullptr));
    HDC mem = memory.Get();
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(bi.bmiHeader), 660, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    TScopedBitmap bmp(CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    TSelectObject bmpIn(mem, bmp.Get());
    TScopedFont fonts[2] = {TScopedFont(CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0,
                                                    DEFAULT_CHARSET, 0, 0, 0, 0, "Verdana")),
                            TScopedFont(CreateFontA(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET,
                                                    0, 0, 0, 0, "Verdana"))};
    // The DC's own font goes back before the fonts are deleted.
    TSelectObject fontIn(mem, fonts[0].Get());
    SetBkMode(mem, TRANSPARENT);
    const int n = 2000;
    LARGE_INTEGER a = Now();
    for (int i = 0; i < n; ++i)
        ExtTextOutA(mem, 2, 20, 0, nullptr, "e", 1, nullptr);
    double kept = Since(a) * 1000 / n;
    a = Now();
    for (int i = 0; i < n; ++i) {
        SelectObject(mem, fonts[i & 1].Get());
        ExtTextOutA(mem, 2, 20, 0, nullptr, "e", 1, nullptr);
    }
    double changed = Since(a) * 1000 / n;
    // A line of words with its spaces and without them, each glyph at the
    // same place, taken in turn.
    const char line[] = "It was the best of times, it was the worst of times, it was the age of";
    std::string letters;
    std::vector<int> all, some;
    INT widths[256];
    GetCharWidth32A(mem, 0, 255, widths);
    for (const char* c = line; *c; ++c) {
        int w = widths[static_cast<unsigned char>(*c)] + 1;
        all.push_back(w);
        if (*c == ' ')
            some.back() += w;
        else {
            letters += *c;
            some.push_back(w);
        }
    }
    double withSpaces = 0, without = 0;
    for (int i = 0; i < n; ++i) {
        LARGE_INTEGER t = Now();
        ExtTextOutA(mem, 2, 20, 0, nullptr, line, static_cast<UINT>(all.size()), all.data());
        LARGE_INTEGER u = Now();
        ExtTextOutA(mem, 2, 20, 0, nullptr, letters.data(), static_cast<UINT>(some.size()),
                    some.data());
        withSpaces += Ms(t, u);
        without += Since(u);
    }
    std::printf("  a text call of one glyph %.1f us; with a font change before it %.1f us; a line "
                "of %zu characters "
                "with its spaces %.1f us, without them %.1f us\n",
                kept, changed, all.size(), withSpaces * 1000 / n, without * 1000 / n);
}

LRESULT CALLBACK BlitProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    static HDC source = nullptr;
    if (msg == WM_USER) source = reinterpret_cast<HDC>(lp);
    if (msg == WM_ERASEBKGND) return 1;
    if (msg != WM_PAINT) return DefWindowProcA(h, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    if (source) BitBlt(dc, 0, 0, rc.right, rc.bottom, source, 0, 0, SRCCOPY);
    EndPaint(h, &ps);
    return 0;
}

// The paint message of a bare window of the viewer's size: empty, and
// copying a ready buffer.
void PaintMessageCost(HWND frame, int width, int height) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = BlitProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "HtBenchBlit";
    RegisterClassA(&wc);
    HWND h = CreateWindowExA(0, wc.lpszClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                             frame, nullptr, wc.hInstance, nullptr);
    TScopedMemDC memory;
    TScopedBitmap bmp;
    {
        TWindowDC wdc(h);
        memory.Reset(CreateCompatibleDC(wdc.Get()));
        bmp.Reset(CreateCompatibleBitmap(wdc.Get(), width, height));
    }
    HDC mem = memory.Get();
    TSelectObject bmpIn(mem, bmp.Get());
    PatBlt(mem, 0, 0, width, height, WHITENESS);
    double cost[2];
    for (int k = 0; k < 2; ++k) {
        SendMessageA(h, WM_USER, 0, k ? reinterpret_cast<LPARAM>(mem) : 0);
        std::vector<double> t;
        for (int i = 0; i < 30; ++i) {
            LARGE_INTEGER a = Now();
            RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            t.push_back(Since(a));
        }
        cost[k] = Median(t);
    }
    SendMessageA(h, WM_USER, 0, 0);
    DestroyWindow(h);
    std::printf(
        "  the paint message of a bare window: empty %.2f ms, copying a ready buffer %.2f ms\n",
        cost[0], cost[1]);
}

} // namespace

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Load + first paint of the page in a file, 5 times.
void TimeFile(THTMLViewer& v, HWND h, const std::string& path) {
    std::string page = ReadFile(path);
    if (page.empty()) {
        std::printf("%s: cannot be read\n", path.c_str());
        return;
    }
    std::string folder = path.substr(0, path.find_last_of("/\\") + 1);
    TMemoryStream sheet, picture;
    auto serve = [&](const std::string& url, TMemoryStream& into, TMemoryStream*& stream) {
        if (url.find(':') != std::string::npos || url.empty() || url[0] == '/') return;
        std::string bytes = ReadFile(folder + url.substr(0, url.find_first_of("?#")));
        if (bytes.empty()) return;
        into.Clear();
        into.Write(bytes.data(), static_cast<int>(bytes.size()));
        stream = &into;
    };
    v.OnStyleSheetRequest = [&](TObject*, const std::string& url, TMemoryStream*& stream) {
        serve(url, sheet, stream);
    };
    v.OnImageRequest = [&](TObject*, const std::string& url, TMemoryStream*& stream) {
        serve(url, picture, stream);
    };
    std::vector<double> ms, load;
    for (int i = 0; i < 5; ++i) {
        LARGE_INTEGER a = Now();
        v.LoadFromString(page);
        load.push_back(Since(a));
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        ms.push_back(Since(a));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s (%zu KB): parse+layout+first paint median %.2f ms, best %.2f ms, worst %.2f "
                "ms; parse+layout alone median %.2f ms (5 runs)\n",
                path.c_str(), page.size() >> 10, ms[2], ms[0], ms[4], Median(load));
    v.OnStyleSheetRequest = nullptr;
    v.OnImageRequest = nullptr;
}

int main(int argc, char** argv) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "HtBenchFrame";
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, wc.lpszClassName, "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                 0, 680, 520, nullptr, nullptr, wc.hInstance, nullptr);
    THTMLViewer v;
    v.BorderStyle = htNone;
    HWND h = v.CreateHandle(frame, 0, 0, 660, 480);
    if (!h) return 1;
    auto redraw = [&] { RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); };
    for (int i = 1; i < argc; ++i)
        TimeFile(v, h, argv[i]);
    for (size_t size : {size_t(20) << 10, size_t(500) << 10}) {
        std::string page = MakeEraPage(size);
        std::vector<double> ms, load, paint;
        int runs = size < 100000 ? 30 : 5;
        for (int i = 0; i < runs; ++i) {
            LARGE_INTEGER a = Now();
            v.LoadFromString(page);
            load.push_back(Since(a));
            redraw();
            ms.push_back(Since(a));
            LARGE_INTEGER c = Now();
            redraw();
            paint.push_back(Since(c));
        }
        std::sort(ms.begin(), ms.end());
        std::printf("page %zu KB: parse+layout+first paint median %.2f ms, best %.2f ms; "
                    "parse+layout alone "
                    "median %.2f ms; a repaint of the client area median %.2f ms (%d runs)\n",
                    size >> 10, ms[ms.size() / 2], ms[0], Median(load), Median(paint), runs);
    }

    // Where the load of the 500 KB page goes: the engine's parts through a
    // GDI host with real fonts, each part's freeing timed on its own.
    {
        std::string big = MakeEraPage(size_t(500) << 10);
        TScopedMemDC mdc(CreateCompatibleDC(nullptr));
        THtGdiHost gdi(mdc.Get(), nullptr, nullptr);
        std::vector<double> parse, style, layout, freeing;
        for (int i = 0; i < 5; ++i) {
            LARGE_INTEGER a = Now();
            auto doc = std::make_unique<THtDocument>(BuildDocument(big, {}));
            parse.push_back(Since(a));
            a = Now();
            auto styles =
                std::make_unique<THtStyledDocument>(ComputeStyles(*doc, THtStyleDefaults()));
            style.push_back(Since(a));
            a = Now();
            auto list = std::make_unique<THtDisplayList>(LayoutDocument(
                *doc, *styles, gdi, [](const std::string&) { return THtPictureInfo(); }, 640));
            layout.push_back(Since(a));
            a = Now();
            list.reset();
            styles.reset();
            doc.reset();
            freeing.push_back(Since(a));
        }
        std::printf(
            "page 500 KB, the engine's parts (medians of 5): parse %.2f ms, styles %.2f ms, "
            "layout %.2f ms, freeing all three %.2f ms\n",
            Median(parse), Median(style), Median(layout), Median(freeing));
    }

    // Where a repaint of the 20 KB page goes.
    std::string page = MakeEraPage(size_t(20) << 10);
    v.LoadFromString(page);
    redraw();
    std::printf("a repaint of the 20 KB page, part by part (medians of 30):\n");
    Breakdown(h, v, false);
    Breakdown(h, v, true);
    TextCallCosts();
    std::vector<double> whole, part;
    RECT rc;
    GetClientRect(h, &rc);
    RECT band{0, rc.bottom / 2, rc.right, rc.bottom / 2 + 20};
    for (int i = 0; i < 30; ++i) {
        LARGE_INTEGER a = Now();
        redraw();
        whole.push_back(Since(a));
        a = Now();
        RedrawWindow(h, &band, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        part.push_back(Since(a));
    }
    std::printf(
        "  the viewer's paint message: the whole client area %.2f ms, a band of 20 rows %.2f ms\n",
        Median(whole), Median(part));
    PaintMessageCost(frame, rc.right, rc.bottom);

    // The link under the mouse takes its colour: the part of the buffer
    // around it is drawn again.
    v.htOptions = htOverLinksActive;
    POINT over{-1, -1};
    for (const THtItem& it : v.View().List().Items)
        if (it.Type == THtItem::ikText && it.Link >= 0 &&
            it.Box.Bottom - v.Position() < rc.bottom) {
            over = {(it.Box.Left + it.Box.Right) / 2 - v.HPosition(),
                    (it.Box.Top + it.Box.Bottom) / 2 - v.Position()};
            break;
        }
    if (over.x >= 0) {
        std::vector<double> hover;
        for (int i = 0; i < 30; ++i) {
            LARGE_INTEGER a = Now();
            SendMessageA(h, WM_MOUSEMOVE, 0, MAKELPARAM(i % 2 ? over.x : 2, i % 2 ? over.y : 2));
            UpdateWindow(h);
            hover.push_back(Since(a));
        }
        std::printf("  a link under the mouse or not any more + the repaint %.2f ms\n",
                    Median(hover));
    }
    v.htOptions = 0;
    redraw();

    // The scroll bars on a load: a page of the same length leaves them as
    // they are; one of another length sets and redraws the vertical bar.
    std::string other = MakeEraPage(size_t(19) << 10);
    // The vertical bar is drawn after the text, at the next update.
    auto redrawAll = [&] {
        redraw();
        RedrawWindow(h, nullptr, nullptr, RDW_UPDATENOW);
    };
    std::vector<double> same, changed, changedText, sameBar, changedBar, nudgedBar;
    THtHost* host = v.View().Host();
    for (int i = 0; i < 30; ++i) {
        LARGE_INTEGER a = Now();
        v.LoadFromString(page);
        redrawAll();
        same.push_back(Since(a));
        a = Now();
        v.LoadFromString(other);
        redraw();
        changedText.push_back(Since(a));
        RedrawWindow(h, nullptr, nullptr, RDW_UPDATENOW);
        changed.push_back(Since(a));
        v.LoadFromString(page);
        redrawAll();
        int position = v.Position(), height = v.View().ClientHeight();
        a = Now();
        host->ScrollBarChanged(position, v.DocumentHeight(), height);
        host->HScrollBarChanged(v.HPosition(), v.View().DocumentWidth(), v.View().ClientWidth());
        redrawAll();
        sameBar.push_back(Since(a));
        a = Now();
        host->ScrollBarChanged(position, v.DocumentHeight() + 100 + i, height);
        redrawAll();
        changedBar.push_back(Since(a));
        host->ScrollBarChanged(position, v.DocumentHeight(), height);
        redrawAll();
        host->ScrollBarChanged(position + 100 + i, v.DocumentHeight(), height);
        redrawAll();
        a = Now();
        host->ScrollBarChanged(position + 101 + i, v.DocumentHeight(), height);
        redrawAll();
        nudgedBar.push_back(Since(a));
        host->ScrollBarChanged(position, v.DocumentHeight(), height);
        redrawAll();
    }
    std::printf("scroll bars: a load + first paint of a page of the same length %.2f ms, of "
                "another length %.2f "
                "ms until its text is on the screen and %.2f ms with the bar drawn after it;\n  "
                "bars set as they are "
                "+ a repaint %.2f ms, the vertical bar changed + a repaint %.2f ms, "
                "scrolled by a pixel (the thumb mostly stays) + a repaint %.2f ms\n",
                Median(same), Median(changedText), Median(changed), Median(sameBar),
                Median(changedBar), Median(nudgedBar));
    DestroyWindow(frame);
    return 0;
}
