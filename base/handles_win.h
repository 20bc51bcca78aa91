// Owners for Win32 handles, so that every handle is released on every
// path, exceptions included. Each owner is movable, not copyable, and
// releases its handle in its destructor; Release() gives it up without
// closing it.
#pragma once

#include <windows.h>

#include <utility>

// Traits: the handle type, its empty value and how it is released.
template <typename TTraits> class TScopedHandleOf {
  public:
    using THandle = typename TTraits::THandle;
    TScopedHandleOf() = default;
    explicit TScopedHandleOf(THandle h) : h_(h) {}
    ~TScopedHandleOf() { Reset(); }
    TScopedHandleOf(TScopedHandleOf&& o) noexcept : h_(o.Release()) {}
    TScopedHandleOf& operator=(TScopedHandleOf&& o) noexcept {
        if (this != &o) Reset(o.Release());
        return *this;
    }
    TScopedHandleOf(const TScopedHandleOf&) = delete;
    TScopedHandleOf& operator=(const TScopedHandleOf&) = delete;

    THandle Get() const { return h_; }
    explicit operator bool() const { return h_ != TTraits::Empty(); }
    THandle Release() { return std::exchange(h_, TTraits::Empty()); }
    void Reset(THandle h = TTraits::Empty()) {
        if (h_ != TTraits::Empty()) TTraits::Close(h_);
        h_ = h;
    }

  private:
    THandle h_ = TTraits::Empty();
};

namespace handles_detail {
struct TKernelTraits {
    using THandle = HANDLE;
    static HANDLE Empty() { return nullptr; }
    static void Close(HANDLE h) { CloseHandle(h); }
};
struct TFileTraits {
    using THandle = HANDLE;
    static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { CloseHandle(h); }
};
struct TKeyTraits {
    using THandle = HKEY;
    static HKEY Empty() { return nullptr; }
    static void Close(HKEY k) { RegCloseKey(k); }
};
struct TMemDCTraits {
    using THandle = HDC;
    static HDC Empty() { return nullptr; }
    static void Close(HDC dc) { DeleteDC(dc); }
};
struct TGlobalTraits {
    using THandle = HGLOBAL;
    static HGLOBAL Empty() { return nullptr; }
    static void Close(HGLOBAL h) { GlobalFree(h); }
};
struct TMenuTraits {
    using THandle = HMENU;
    static HMENU Empty() { return nullptr; }
    static void Close(HMENU m) { DestroyMenu(m); }
};
template <typename T> struct TGdiTraits {
    using THandle = T;
    static T Empty() { return nullptr; }
    static void Close(T h) { DeleteObject(h); }
};
} // namespace handles_detail

// Kernel objects: events, threads, mappings (null when empty).
using TScopedHandle = TScopedHandleOf<handles_detail::TKernelTraits>;
// Files from CreateFile (INVALID_HANDLE_VALUE when empty).
using TScopedFile = TScopedHandleOf<handles_detail::TFileTraits>;
using TScopedKey = TScopedHandleOf<handles_detail::TKeyTraits>;
// A DC made by CreateCompatibleDC or CreateDC.
using TScopedMemDC = TScopedHandleOf<handles_detail::TMemDCTraits>;
// Memory from GlobalAlloc (clipboard data, the print dialog's blocks).
using TScopedGlobal = TScopedHandleOf<handles_detail::TGlobalTraits>;
// A menu that no window owns (a window destroys the menu it shows).
using TScopedMenu = TScopedHandleOf<handles_detail::TMenuTraits>;

template <typename T> using TScopedGdiObject = TScopedHandleOf<handles_detail::TGdiTraits<T>>;
using TScopedFont = TScopedGdiObject<HFONT>;
using TScopedBitmap = TScopedGdiObject<HBITMAP>;
using TScopedBrush = TScopedGdiObject<HBRUSH>;
using TScopedPen = TScopedGdiObject<HPEN>;
using TScopedRegion = TScopedGdiObject<HRGN>;

// A window's DC from GetDC (or, for the whole window with its frame,
// GetWindowDC), given back with ReleaseDC.
class TWindowDC {
  public:
    enum TPart { wdClient, wdWholeWindow };
    explicit TWindowDC(HWND wnd, TPart part = wdClient)
        : wnd_(wnd), dc_(part == wdClient ? GetDC(wnd) : GetWindowDC(wnd)) {}
    ~TWindowDC() {
        if (dc_) ReleaseDC(wnd_, dc_);
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    HDC Get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

  private:
    HWND wnd_;
    HDC dc_;
};

// Selects a GDI object into a DC and puts the one it replaced back.
class TSelectObject {
  public:
    TSelectObject(HDC dc, HGDIOBJ obj) : dc_(dc), old_(obj ? SelectObject(dc, obj) : nullptr) {}
    ~TSelectObject() {
        if (old_) SelectObject(dc_, old_);
    }
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

// BeginPaint and EndPaint of one WM_PAINT.
class TPaintDC {
  public:
    explicit TPaintDC(HWND wnd) : wnd_(wnd), dc_(BeginPaint(wnd, &ps_)) {}
    ~TPaintDC() { EndPaint(wnd_, &ps_); }
    TPaintDC(const TPaintDC&) = delete;
    TPaintDC& operator=(const TPaintDC&) = delete;
    HDC Get() const { return dc_; }
    const PAINTSTRUCT& Paint() const { return ps_; }

  private:
    HWND wnd_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};

// A DC's state (selections, clipping, modes) saved and put back.
class TSavedDC {
  public:
    explicit TSavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~TSavedDC() {
        if (saved_) RestoreDC(dc_, saved_);
    }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

  private:
    HDC dc_;
    int saved_;
};

// A COM interface pointer holding one reference.
template <typename T> class TComPtr {
  public:
    TComPtr() = default;
    ~TComPtr() { Reset(); }
    TComPtr(TComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    TComPtr& operator=(TComPtr&& o) noexcept {
        if (this != &o) {
            Reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For the functions that hand out a new reference.
    T** Put() {
        Reset();
        return &p_;
    }
    void Reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }

  private:
    T* p_ = nullptr;
};
