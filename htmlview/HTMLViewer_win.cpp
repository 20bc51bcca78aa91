// THTMLViewer, Win32 part: the child window and printing.
//
// The window paints through a back buffer the size of its client area (one
// BitBlt per paint, no erase: no flicker). The buffer is kept between
// paints, and the view paints through a recording host over the window's
// GDI host (recordhost.h), which draws a paint's calls into it only when
// they differ from those it holds: uncovering the window or a repaint of an
// unchanged page is one copy of the invalid part. The window feeds the view its size,
// scroll bar, wheel, key and mouse messages, and keeps the mouse tracked so
// that the hover colour goes when the mouse leaves. Its object pointer lives in
// the window's extra bytes, leaving the user data to whoever wraps it. No
// exception leaves the window procedure.
#include "htmlview/HTMLViewer.h"

#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "base/handles_win.h"
#include "htmlview/docview.h"
#include "htmlview/gdihost_win.h"
#include "htmlview/recordhost.h"

namespace {

const char kClassName[] = "HtmlViewerWindow";

// A memory DC with a bitmap selected, remade when the size changes (fresh:
// it holds nothing yet).
class TBackBuffer {
  public:
    HDC Get(HDC like, int w, int h, bool& fresh) {
        fresh = false;
        if (dc_ && w == w_ && h == h_) return dc_.Get();
        fresh = true;
        Free();
        TScopedMemDC dc(CreateCompatibleDC(like));
        TScopedBitmap bmp(CreateCompatibleBitmap(like, std::max(1, w), std::max(1, h)));
        if (!dc || !bmp) return nullptr;
        dc_ = std::move(dc);
        bmp_ = std::move(bmp);
        selected_.emplace(dc_.Get(), bmp_.Get());
        w_ = w;
        h_ = h;
        return dc_.Get();
    }
    void Free() {
        selected_.reset(); // the bitmap leaves the DC before either goes
        bmp_.Reset();
        dc_.Reset();
        w_ = h_ = 0;
    }

  private:
    TScopedMemDC dc_;
    TScopedBitmap bmp_;
    std::optional<TSelectObject> selected_; // destroyed first
    int w_ = 0, h_ = 0;
};

// One paint recorded into the back buffer; the GDI host goes back to the
// measuring DC, also when the paint is cut short by an exception.
class TRecordedPaint {
  public:
    TRecordedPaint(THtGdiHost& gdi, THtRecordingHost& recorder, HDC target, HDC after)
        : gdi_(gdi), recorder_(recorder), after_(after) {
        gdi_.SetDC(target);
        recorder_.BeginRecording();
    }
    ~TRecordedPaint() {
        if (!ended_) recorder_.AbandonRecording();
        gdi_.SetDC(after_);
    }
    void End(bool fresh) {
        ended_ = true;
        recorder_.EndRecording(fresh);
    }
    TRecordedPaint(const TRecordedPaint&) = delete;
    TRecordedPaint& operator=(const TRecordedPaint&) = delete;

  private:
    THtGdiHost& gdi_;
    THtRecordingHost& recorder_;
    HDC after_;
    bool ended_ = false;
};

struct TViewerWindow : TObject {
    explicit TViewerWindow(THTMLViewer& v) : viewer(v) {}
    ~TViewerWindow() override {
        if (hwnd) {
            SetWindowLongPtrA(hwnd, 0, 0);
            DestroyWindow(hwnd);
        }
    }
    THTMLViewer& viewer;
    HWND hwnd = nullptr;
    TScopedMemDC measure{CreateCompatibleDC(nullptr)}; // for measuring between paints
    std::unique_ptr<THtGdiHost> host;
    std::unique_ptr<THtRecordingHost> recorder; // over host: the view's host
    TBackBuffer buffer;
    bool tracking = false;
};

// Where a scroll bar's request takes a position on it: by lines of 20
// pixels, by a client's length less a line, to the thumb, or to an end
// (the view clamps). The codes of both bars are the same (SB_LINEUP is
// SB_LINELEFT, SB_TOP is SB_LEFT). None for requests that move nothing
// (such as the end of a scroll), which then repaint nothing either.
std::optional<int> ScrollTo(HWND h, int bar, int code, int pos, int client, int end) {
    int page = std::max(20, client - 20);
    switch (code) {
    case SB_LINEUP:
        return pos - 20;
    case SB_LINEDOWN:
        return pos + 20;
    case SB_PAGEUP:
        return pos - page;
    case SB_PAGEDOWN:
        return pos + page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        GetScrollInfo(h, bar, &si);
        return si.nTrackPos;
    }
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return end;
    default:
        return std::nullopt;
    }
}

LRESULT Handle(TViewerWindow& w, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    THTMLViewer& v = w.viewer;
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        bool fresh = false;
        HDC back = w.buffer.Get(dc, rc.right, rc.bottom, fresh);
        if (back && w.host) {
            {
                TRecordedPaint paint(*w.host, *w.recorder, back, w.measure.Get());
                v.Paint();
                paint.End(fresh);
            }
            const RECT& r = ps.rcPaint;
            BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, back, r.left, r.top,
                   SRCCOPY);
        }
        EndPaint(h, &ps);
        if (w.host) w.host->FrameAfterPaint(); // the text first, then the bar
        return 0;
    }
    case WM_SIZE:
        v.SetClientSize(LOWORD(lp), HIWORD(lp));
        return 0;
    case WM_SETTINGCHANGE: // font smoothing among others
    case WM_FONTCHANGE:
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_THEMECHANGED:
        // The same calls may give other pixels now: the kept buffer goes.
        w.buffer.Free();
        InvalidateRect(h, nullptr, FALSE);
        break;
    case WM_VSCROLL:
        if (auto y = ScrollTo(h, SB_VERT, LOWORD(wp), v.Position(), v.ClientHeight(),
                              v.DocumentHeight()))
            v.SetPosition(*y);
        return 0;
    case WM_HSCROLL:
        if (auto x =
                ScrollTo(h, SB_HORZ, LOWORD(wp), v.HPosition(), v.ClientWidth(), v.DocumentWidth()))
            v.SetHPosition(*x);
        return 0;
    case WM_MOUSEWHEEL:
        v.Wheel(GET_WHEEL_DELTA_WPARAM(wp), (GET_KEYSTATE_WPARAM(wp) & MK_SHIFT) != 0);
        return 0;
    case WM_MOUSEHWHEEL: // tilted to the right: positive, content moves left
        v.Wheel(-GET_WHEEL_DELTA_WPARAM(wp), true);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        if (v.KeyDown(static_cast<int>(wp), GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0))
            return 0;
        break;
    case WM_LBUTTONDOWN:
        SetFocus(h);
        SetCapture(h);
        v.MouseDown(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), (wp & MK_SHIFT) != 0);
        return 0;
    case WM_LBUTTONDBLCLK:
        v.MouseDoubleClick(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == h) ReleaseCapture();
        v.MouseUp(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
    case WM_MOUSEMOVE:
        if (!w.tracking) {
            TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, h, 0};
            w.tracking = TrackMouseEvent(&t) != FALSE;
        }
        v.MouseMove(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
    case WM_MOUSELEAVE:
        w.tracking = false;
        v.MouseLeave();
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lp) == HTCLIENT && w.host) {
            SetCursor(w.host->CurrentCursor());
            return TRUE;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

LRESULT CALLBACK ViewerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        SetWindowLongPtrA(h, 0, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* w = reinterpret_cast<TViewerWindow*>(GetWindowLongPtrA(h, 0));
    if (!w) return DefWindowProcA(h, msg, wp, lp);
    try {
        return Handle(*w, h, msg, wp, lp);
    } catch (...) {
        // A handler of the page's events failed: the message is dropped
        // and the control goes on.
        return msg == WM_PAINT ? DefWindowProcA(h, msg, wp, lp) : 0;
    }
}

bool RegisterViewerClass() {
    static bool done = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ViewerProc;
        wc.cbWndExtra = sizeof(void*);
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        return RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return done;
}

TViewerWindow* WindowOf(const std::unique_ptr<TObject>& p) {
    return static_cast<TViewerWindow*>(p.get());
}

} // namespace

THTMLViewer::~THTMLViewer() {
    // The window goes first: its messages reach the view.
    if (TViewerWindow* w = WindowOf(window_)) {
        view_->SetHost(nullptr);
        (void)w;
    }
    window_.reset();
}

const char* THTMLViewer::WindowClassName() {
    return kClassName;
}

HWND THTMLViewer::CreateHandle(HWND parent, int left, int top, int width, int height) {
    if (TViewerWindow* w = WindowOf(window_)) return w->hwnd;
    if (!RegisterViewerClass()) return nullptr;
    auto w = std::make_unique<TViewerWindow>(*this);
    DWORD ex = BorderStyle == htNone ? 0 : WS_EX_CLIENTEDGE;
    HWND h = CreateWindowExA(
        ex, kClassName, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS, left,
        top, width, height, parent, nullptr, GetModuleHandleA(nullptr), w.get());
    if (!h) return nullptr;
    w->hwnd = h;
    w->host = std::make_unique<THtGdiHost>(w->measure.Get(), h, nullptr);
    w->host->SetCharSet(CharSet);
    w->recorder = std::make_unique<THtRecordingHost>(*w->host);
    TViewerWindow* raw = w.get();
    window_ = std::move(w);
    RECT rc;
    GetClientRect(h, &rc);
    view_->Resize(rc.right, rc.bottom);
    view_->SetHost(raw->recorder.get());
    return h;
}

HWND THTMLViewer::Handle() const {
    TViewerWindow* w = WindowOf(window_);
    return w ? w->hwnd : nullptr;
}

void THTMLViewer::SetBounds(int left, int top, int width, int height) {
    if (HWND h = Handle()) MoveWindow(h, left, top, std::max(0, width), std::max(0, height), TRUE);
}

void THTMLViewer::SetVisible(bool visible) {
    if (HWND h = Handle()) ShowWindow(h, visible ? SW_SHOWNA : SW_HIDE);
}

namespace {

// The document laid out for a device's printable area, cut into pages. The
// layout is in 1/96 inch, the units of the screen, mapped onto the device.
struct TPrintJob {
    TPrintJob(std::shared_ptr<THtPictureStore> pictures, int charSet)
        : Host(nullptr, nullptr, std::move(pictures)) {
        Host.SetCharSet(charSet);
        Host.SetCanBlend(false);
    }
    void Map(HDC dc) const {
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 96, 96, nullptr);
        SetViewportExtEx(dc, DpiX, DpiY, nullptr);
        SetViewportOrgEx(dc, MarginLeft, MarginTop, nullptr);
    }
    int Pages() const { return static_cast<int>(Tops.size()); }
    void Paint(HDC dc, int page, const THtPaintState& st) {
        Map(dc);
        Host.SetDC(dc);
        int top = Tops[static_cast<size_t>(page - 1)];
        int bottom = page < Pages() ? Tops[static_cast<size_t>(page)] : List.Height;
        int saved = SaveDC(dc);
        IntersectClipRect(dc, 0, 0, Width, bottom - top);
        PaintDisplayList(Host, List, st, {0, top, Width, bottom}, 0, -top, Index.get());
        Host.SetDC(nullptr); // the host's font leaves the device before its state is restored
        RestoreDC(dc, saved);
    }
    THtGdiHost Host;
    THtDisplayList List;
    std::unique_ptr<THtItemIndex> Index; // a page reads only its own items
    std::vector<int> Tops;
    int DpiX = 0, DpiY = 0, MarginLeft = 0, MarginTop = 0, Width = 0, Height = 0;
};

} // namespace

static std::unique_ptr<TPrintJob> PreparePrint(HDC dc, THtDocumentView& view,
                                               const std::unique_ptr<TObject>& window, double ml,
                                               double mr, double mt, double mb, int charSet) {
    TViewerWindow* w = WindowOf(window);
    auto job = std::make_unique<TPrintJob>(w && w->host ? w->host->Pictures() : nullptr, charSet);
    job->DpiX = GetDeviceCaps(dc, LOGPIXELSX);
    job->DpiY = GetDeviceCaps(dc, LOGPIXELSY);
    if (job->DpiX <= 0 || job->DpiY <= 0 || !view.HasDocument()) return job;
    auto toDev = [](double cm, int dpi) {
        return static_cast<int>(std::clamp(cm, 0.0, 100.0) / 2.54 * dpi);
    };
    job->MarginLeft = toDev(ml, job->DpiX);
    job->MarginTop = toDev(mt, job->DpiY);
    int devW = GetDeviceCaps(dc, HORZRES) - job->MarginLeft - toDev(mr, job->DpiX);
    int devH = GetDeviceCaps(dc, VERTRES) - job->MarginTop - toDev(mb, job->DpiY);
    job->Width = devW * 96 / job->DpiX;
    job->Height = devH * 96 / job->DpiY;
    if (job->Width <= 0 || job->Height <= 0) return job;
    int saved = SaveDC(dc);
    job->Map(dc);
    job->Host.SetDC(dc);
    job->List = view.LayoutFor(job->Host, job->Width);
    job->Host.SetDC(nullptr);
    RestoreDC(dc, saved);
    job->Tops = THtDocumentView::PageBreaks(job->List, job->Height);
    job->Index = std::make_unique<THtItemIndex>(job->List);
    return job;
}

static THtPaintState PrintState(const THtDocumentView& view) {
    THtPaintState st = view.PaintState();
    st.HoverLink = -1;
    st.SelStart = st.SelEnd = {};
    st.Background = 0xFFFFFF; // paper
    st.BackgroundPicture = -1;
    return st;
}

int THTMLViewer::PrintPageCount(HDC dc) {
    return PreparePrint(dc, *view_, window_, PrintMarginLeft, PrintMarginRight, PrintMarginTop,
                        PrintMarginBottom, CharSet)
        ->Pages();
}

bool THTMLViewer::PaintPrintPage(HDC dc, int page) {
    auto job = PreparePrint(dc, *view_, window_, PrintMarginLeft, PrintMarginRight, PrintMarginTop,
                            PrintMarginBottom, CharSet);
    if (page < 1 || page > job->Pages()) return false;
    int saved = SaveDC(dc);
    job->Paint(dc, page, PrintState(*view_));
    RestoreDC(dc, saved);
    return true;
}

int THTMLViewer::Print(int fromPage, int toPage) {
    if (!view_->HasDocument() || fromPage > toPage || toPage < 1) return 0;
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = Handle();
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    if (!PrintDlgA(&pd) || !pd.hDC) return 0;
    TScopedMemDC printer(pd.hDC);
    HDC dc = printer.Get();
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    int printed = 0;
    auto job = PreparePrint(dc, *view_, window_, PrintMarginLeft, PrintMarginRight, PrintMarginTop,
                            PrintMarginBottom, CharSet);
    THtPaintState st = PrintState(*view_);
    DOCINFOA di{};
    di.cbSize = sizeof di;
    std::string title = view_->Title().empty() ? "Page" : view_->Title();
    di.lpszDocName = title.c_str();
    bool failed = false;
    if (job->Pages() > 0 && fromPage <= job->Pages()) {
        if (StartDocA(dc, &di) > 0) {
            for (int page = std::max(1, fromPage); page <= toPage && page <= job->Pages(); ++page) {
                if (StartPage(dc) <= 0) {
                    failed = true;
                    break;
                }
                job->Paint(dc, page, st);
                if (EndPage(dc) <= 0) {
                    failed = true;
                    break;
                }
                ++printed;
            }
            // A queue that refuses the job says so only here.
            if (failed)
                AbortDoc(dc);
            else if (EndDoc(dc) <= 0)
                failed = true;
        } else {
            failed = true;
        }
    }
    job.reset(); // the host leaves the device before it is deleted
    return failed ? -1 : printed;
}
