// The GDI host: the device, fills, pictures, ellipses and the clip (see
// gdihost_win.h; fonts and text are in gditext_win.cpp).
#include "htmlview/gdihost_win.h"

#include "htmlview/scale.h"

#include <algorithm>
#include <utility>

THtGdiHost::THtGdiHost(HDC dc, HWND window, std::shared_ptr<THtPictureStore> pictures)
    : dc_(nullptr), window_(window),
      pictures_(pictures ? std::move(pictures) : std::make_shared<THtPictureStore>()) {
    SetDC(dc);
}

THtGdiHost::~THtGdiHost() {
    // The fonts leave the device before they are deleted (with fonts_).
    SetDC(nullptr);
}

void THtGdiHost::SetDC(HDC dc) {
    if (dc_ == dc) return;
    EndClip();
    if (dc_ && originalFont_) SelectObject(dc_, originalFont_);
    if (dc_ && originalBrush_) SelectObject(dc_, originalBrush_);
    dc_ = dc;
    selected_ = -1;
    originalFont_ = originalBrush_ = nullptr;
    // A fill with the DC's brush costs a fraction of an opaque text call.
    // Only where a solid brush is the exact colour (no dithering, no
    // printer's own patterns) and coordinates are pixels.
    patFills_ = dc && GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY &&
                GetDeviceCaps(dc, BITSPIXEL) >= 24 && GetMapMode(dc) == MM_TEXT &&
                GetGraphicsMode(dc) == GM_COMPATIBLE;
}

void THtGdiHost::FillRect(const THtRect& r, THtColor colour) {
    if (r.Empty()) return;
    if (!dc_) return;
    if (patFills_) {
        HGDIOBJ old = SelectObject(dc_, GetStockObject(DC_BRUSH));
        if (!originalBrush_) originalBrush_ = old;
        SetDCBrushColor(dc_, colour);
        PatBlt(dc_, r.Left, r.Top, r.Width(), r.Height(), PATCOPY);
        return;
    }
    RECT rc{r.Left, r.Top, r.Right, r.Bottom};
    COLORREF old = SetBkColor(dc_, colour);
    ExtTextOutA(dc_, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    SetBkColor(dc_, old);
}

const THtGdiPicture* THtGdiHost::Scaled(int picture, const THtGdiPicture& p, int w, int h) {
    uint64_t generation = pictures_->Generation();
    for (const TScaled& s : scaled_)
        if (s.Picture == picture && s.Pic.Width == w && s.Pic.Height == h &&
            s.Generation == generation)
            return &s.Pic;
    // A few pictures at a few sizes, within about 16 million pixels.
    size_t kept = 0;
    for (const TScaled& s : scaled_)
        kept += s.Pic.Pixels.size();
    if (scaled_.size() >= 32 ||
        kept + static_cast<size_t>(w) * static_cast<size_t>(h) > (16u << 20))
        scaled_.clear();
    TScaled& s = scaled_.emplace_back();
    s.Picture = picture;
    s.Generation = generation;
    s.Pic.Width = w;
    s.Pic.Height = h;
    s.Pic.Alpha = p.Alpha;
    ScalePixels(p.Pixels.data(), p.Width, p.Height, w, h, s.Pic.Pixels);
    if (s.Pic.Pixels.empty()) {
        scaled_.pop_back();
        return nullptr;
    }
    return &s.Pic;
}

void THtGdiHost::DrawPicture(int picture, const THtRect& r) {
    const THtGdiPicture* p = pictures_->Get(picture);
    if (!p || !dc_ || r.Empty()) return;
    // A picture drawn at another size is scaled smoothly first, as browsers
    // draw it (a target too large for that is stretched by GDI instead).
    if ((r.Width() != p->Width || r.Height() != p->Height) &&
        static_cast<long long>(r.Width()) * r.Height() <= (4ll << 20))
        if (const THtGdiPicture* s = Scaled(picture, *p, r.Width(), r.Height())) p = s;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = p->Width;
    bi.bmiHeader.biHeight = -p->Height; // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    if (p->Alpha && canBlend_) {
        // Premultiplied copy in a DIB section, blended over what is there.
        void* bits = nullptr;
        TScopedMemDC mem(CreateCompatibleDC(dc_));
        TScopedBitmap bmp(CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (mem && bmp && bits) {
            uint32_t* out = static_cast<uint32_t*>(bits);
            for (size_t i = 0; i < p->Pixels.size(); ++i) {
                uint32_t px = p->Pixels[i], a = px >> 24;
                uint32_t rr = ((px >> 16) & 0xFF) * a / 255, g = ((px >> 8) & 0xFF) * a / 255,
                         b = (px & 0xFF) * a / 255;
                out[i] = (a << 24) | (rr << 16) | (g << 8) | b;
            }
            TSelectObject selected(mem.Get(), bmp.Get());
            BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            AlphaBlend(dc_, r.Left, r.Top, r.Width(), r.Height(), mem.Get(), 0, 0, p->Width,
                       p->Height, bf);
        }
        return;
    }
    const uint32_t* src = p->Pixels.data();
    std::vector<uint32_t> flat;
    if (p->Alpha) { // no blending on this device: over white
        flat.resize(p->Pixels.size());
        for (size_t i = 0; i < flat.size(); ++i) {
            uint32_t px = p->Pixels[i], a = px >> 24;
            auto ch = [&](int shift) {
                return (((px >> shift) & 0xFF) * a + 255 * (255 - a)) / 255;
            };
            flat[i] = (ch(16) << 16) | (ch(8) << 8) | ch(0);
        }
        src = flat.data();
    }
    int oldMode = SetStretchBltMode(dc_, COLORONCOLOR);
    StretchDIBits(dc_, r.Left, r.Top, r.Width(), r.Height(), 0, 0, p->Width, p->Height, src, &bi,
                  DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(dc_, oldMode);
}

void THtGdiHost::DrawPictureClipped(int picture, const THtRect& r, const THtRect& clip) {
    if (!dc_ || clip.Empty()) return;
    // The selected font is the same after RestoreDC: nothing is selected in between.
    int saved = SaveDC(dc_);
    IntersectClipRect(dc_, clip.Left, clip.Top, clip.Right, clip.Bottom);
    DrawPicture(picture, r);
    RestoreDC(dc_, saved);
}

int THtGdiHost::DecodePicture(const uint8_t* data, size_t size, int& width, int& height) {
    return pictures_->Decode(data, size, width, height);
}

void THtGdiHost::FreePictures() {
    pictures_->Clear();
}

void THtGdiHost::DrawEllipse(const THtRect& r, THtColor colour, bool filled) {
    if (!dc_ || r.Empty()) return;
    // Selected into the device for the call, then put back and deleted.
    TScopedPen pen(CreatePen(PS_INSIDEFRAME, 1, colour));
    TScopedBrush brush(filled ? CreateSolidBrush(colour) : nullptr);
    if (!pen || (filled && !brush)) return;
    TSelectObject penIn(dc_, pen.Get());
    TSelectObject brushIn(dc_,
                          filled ? static_cast<HGDIOBJ>(brush.Get()) : GetStockObject(NULL_BRUSH));
    Ellipse(dc_, r.Left, r.Top, r.Right, r.Bottom);
}

bool THtGdiHost::BeginClip(const THtRect& r) {
    if (!dc_ || clipSaved_) return false;
    clipSaved_ = SaveDC(dc_);
    if (!clipSaved_) return false;
    IntersectClipRect(dc_, r.Left, r.Top, r.Right, r.Bottom);
    return true;
}

void THtGdiHost::EndClip() {
    if (!dc_ || !clipSaved_) return;
    RestoreDC(dc_, clipSaved_);
    clipSaved_ = 0;
    selected_ = -1; // the font selected before the clip is back
}

THtTargetState THtGdiHost::TargetState() const {
    return {dc_, pictures_->Generation() * 2 + (canBlend_ ? 1 : 0)};
}
