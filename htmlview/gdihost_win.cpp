// GDI host and WIC picture decoding.
#include "htmlview/gdihost_win.h"

#include <wincodec.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/ascii.h"

namespace {

// Releases a COM interface at scope end.
template <class T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr() {
        if (p) p->Release();
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// COM for this thread, once; the factory lives as long as the process.
IWICImagingFactory* Factory() {
    static IWICImagingFactory* factory = [] {
        HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        (void)hr;  // S_FALSE or a different mode already set: fine either way
        IWICImagingFactory* f = nullptr;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory, reinterpret_cast<void**>(&f))))
            f = nullptr;
        return f;
    }();
    return factory;
}

// The parts of a bar that its look depends on: where it is, its thumb, and
// which parts are disabled or pressed.
bool SameLook(const SCROLLBARINFO& a, const SCROLLBARINFO& b) {
    return EqualRect(&a.rcScrollBar, &b.rcScrollBar) && a.dxyLineButton == b.dxyLineButton &&
           a.xyThumbTop == b.xyThumbTop && a.xyThumbBottom == b.xyThumbBottom &&
           std::equal(std::begin(a.rgstate), std::end(a.rgstate), std::begin(b.rgstate));
}

// Sets a bar's state and has it drawn with the next paint, unless the
// system says it looks as it did (a page a little longer, a scroll by less
// than a pixel of the thumb): drawing a themed bar costs milliseconds under
// some systems.
// True when the bar looks different now and must be drawn again.
bool SetBar(HWND window, int bar, const SCROLLINFO& si) {
    LONG object = bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL;
    SCROLLBARINFO before{}, after{};
    before.cbSize = after.cbSize = sizeof before;
    bool known = GetScrollBarInfo(window, object, &before) != FALSE;
    SetScrollInfo(window, bar, &si, FALSE);
    return !(known && GetScrollBarInfo(window, object, &after) && SameLook(before, after));
}

void RedrawFrame(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

int CALLBACK FaceFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

}  // namespace

int THtPictureStore::Decode(const uint8_t* data, size_t size, int& width, int& height) {
    IWICImagingFactory* f = Factory();
    if (!f || !data || size == 0 || size > 0x7FFFFFFF) return -1;
    ComPtr<IWICStream> stream;
    if (FAILED(f->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))))
        return -1;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(f->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, &decoder))) return -1;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, &frame))) return -1;
    UINT w = 0, h = 0;
    if (FAILED(frame->GetSize(&w, &h)) || w == 0 || h == 0 || w > htMaxPictureSide || h > htMaxPictureSide ||
        static_cast<int64_t>(w) * h > htMaxPicturePixels)
        return -1;
    ComPtr<IWICFormatConverter> conv;
    if (FAILED(f->CreateFormatConverter(&conv)) ||
        FAILED(conv->Initialize(frame.p, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeCustom)))
        return -1;
    // All pictures of a store together stay within a budget as well.
    if (pixels_ + static_cast<int64_t>(w) * h > kMaxStorePixels) return -1;
    THtGdiPicture pic;
    pic.Width = static_cast<int>(w);
    pic.Height = static_cast<int>(h);
    pic.Pixels.resize(static_cast<size_t>(w) * h);
    if (FAILED(conv->CopyPixels(nullptr, w * 4, static_cast<UINT>(pic.Pixels.size() * 4),
                                reinterpret_cast<BYTE*>(pic.Pixels.data()))))
        return -1;
    for (uint32_t px : pic.Pixels)
        if ((px >> 24) != 0xFF) {
            pic.Alpha = true;
            break;
        }
    width = pic.Width;
    height = pic.Height;
    pixels_ += static_cast<int64_t>(w) * h;
    pictures_.push_back(std::move(pic));
    return static_cast<int>(pictures_.size() - 1);
}

const THtGdiPicture* THtPictureStore::Get(int id) const {
    if (id < 0 || static_cast<size_t>(id) >= pictures_.size()) return nullptr;
    return &pictures_[static_cast<size_t>(id)];
}

THtGdiHost::THtGdiHost(HDC dc, HWND window, std::shared_ptr<THtPictureStore> pictures)
    : dc_(nullptr),
      window_(window),
      pictures_(pictures ? std::move(pictures) : std::make_shared<THtPictureStore>()) {
    SetDC(dc);
}

THtGdiHost::~THtGdiHost() {
    SetDC(nullptr);
    for (auto& f : fonts_) DeleteObject(f.Handle);
}

void THtGdiHost::SetDC(HDC dc) {
    if (dc_ == dc) return;
    if (dc_ && originalFont_) SelectObject(dc_, originalFont_);
    if (dc_ && originalBrush_) SelectObject(dc_, originalBrush_);
    dc_ = dc;
    selected_ = -1;
    originalFont_ = originalBrush_ = nullptr;
    // A fill with the DC's brush costs a fraction of an opaque text call.
    // Only where a solid brush is the exact colour (no dithering, no
    // printer's own patterns) and coordinates are pixels.
    patFills_ = dc && GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY && GetDeviceCaps(dc, BITSPIXEL) >= 24 &&
                GetMapMode(dc) == MM_TEXT && GetGraphicsMode(dc) == GM_COMPATIBLE;
}

void THtGdiHost::BeginRecording() {
    recorded_.Clear();
    recording_ = true;
}

void THtGdiHost::AbandonRecording() {
    recording_ = false;
    recorded_.Clear();
}

bool THtGdiHost::EndRecording(bool fresh) {
    recording_ = false;
    recorded_.PictureGeneration = pictures_->Generation();
    recorded_.CanBlend = canBlend_;
    bool held = !fresh && haveDrawn_ && drawnOn_ == dc_;
    if (held && recorded_ == drawn_) {
        recorded_.Clear();
        lastDrawn_ = 0;
        return false;
    }
    // Where the calls differ from those drawn only in a few places (a link
    // under the mouse), only that part is drawn again.
    THtRect damage;
    bool part = held && Damage(drawn_, recorded_, damage);
    haveDrawn_ = false;
    Draw(recorded_, part ? &damage : nullptr);
    std::swap(recorded_, drawn_);
    recorded_.Clear();
    drawnOn_ = dc_;
    haveDrawn_ = true;
    return true;
}

void THtGdiHost::Record(const TCall& call, std::string_view text) {
    TCall c = call;
    c.TextAt = static_cast<uint32_t>(recorded_.Text.size());
    c.TextLen = static_cast<uint32_t>(text.size());
    recorded_.Text.append(text);
    recorded_.Calls.push_back(c);
}

namespace {
THtRect Union(const THtRect& a, const THtRect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}
}  // namespace

THtRect THtGdiHost::Bounds(const TRecording& r, const TCall& c) {
    switch (c.Kind) {
        case TCall::ckFill:
        case TCall::ckPicture: return c.R;
        case TCall::ckPictureClipped:
            return {std::max(c.R.Left, c.Clip.Left), std::max(c.R.Top, c.Clip.Top), std::min(c.R.Right, c.Clip.Right),
                    std::min(c.R.Bottom, c.Clip.Bottom)};
        case TCall::ckText:
        case TCall::ckWords: break;
    }
    // Text: from its first glyph to the end of its last word, the font's
    // height above and below, and two ems more on every side for whatever
    // a glyph reaches beyond its cell (slant, accents, smoothing).
    std::string_view text = std::string_view(r.Text).substr(c.TextAt, c.TextLen);
    const FontEntry& f = fonts_[static_cast<size_t>(c.Font)];
    THtFontMetrics m = Metrics(c.Font);
    int x0 = c.X, x1 = c.X + TextWidth(c.Font, text);
    if (c.Kind == TCall::ckWords) {
        x0 = x1 = r.Words[c.WordsAt + 1];
        for (uint32_t i = c.WordsAt; i < c.WordsAt + 2 * c.WordCount; i += 2) {
            size_t at = std::min<size_t>(static_cast<size_t>(r.Words[i]), text.size());
            x0 = std::min(x0, r.Words[i + 1]);
            x1 = std::max(x1, r.Words[i + 1] + TextWidth(c.Font, text.substr(at)));
        }
    }
    int margin = 2 * std::max({f.Spec.SizePx, m.Ascent + m.Descent, 1});
    return {x0 - margin, c.Y - m.Ascent - margin, x1 + margin, c.Y + m.Descent + margin};
}

bool THtGdiHost::Damage(const TRecording& was, const TRecording& now, THtRect& damage) {
    if (was.Calls.size() != now.Calls.size() || was.PictureGeneration != now.PictureGeneration ||
        was.CanBlend != now.CanBlend)
        return false;
    auto text = [](const TRecording& r, const TCall& c) {
        return std::string_view(r.Text).substr(c.TextAt, c.TextLen);
    };
    auto words = [](const TRecording& r, const TCall& c) {
        return std::basic_string_view<int>(r.Words.data() + c.WordsAt, 2 * c.WordCount);
    };
    damage = {};
    int differ = 0;
    for (size_t i = 0; i < now.Calls.size(); ++i) {
        const TCall &a = was.Calls[i], &b = now.Calls[i];
        if (a.Kind == b.Kind && a.Font == b.Font && a.X == b.X && a.Y == b.Y && a.Picture == b.Picture &&
            a.Colour == b.Colour && a.R == b.R && a.Clip == b.Clip && text(was, a) == text(now, b) &&
            words(was, a) == words(now, b))
            continue;
        if (++differ > 32) return false;
        damage = Union(damage, Union(Bounds(was, a), Bounds(now, b)));
    }
    return !damage.Empty();
}

void THtGdiHost::Draw(const TRecording& r, const THtRect* only) {
    replaying_ = true;
    int saved = 0;
    if (only) {
        // Within the part, every call that may put a pixel there, in order.
        saved = SaveDC(dc_);
        IntersectClipRect(dc_, only->Left, only->Top, only->Right, only->Bottom);
    }
    lastDrawn_ = 0;
    for (const TCall& c : r.Calls) {
        if (only && !Bounds(r, c).Intersects(*only)) continue;
        ++lastDrawn_;
        std::string_view text = std::string_view(r.Text).substr(c.TextAt, c.TextLen);
        switch (c.Kind) {
            case TCall::ckFill: FillRect(c.R, c.Colour); break;
            case TCall::ckText: DrawText(c.Font, c.X, c.Y, text, c.Colour); break;
            case TCall::ckWords:
                wordsAt_.clear();
                for (uint32_t i = c.WordsAt; i < c.WordsAt + 2 * c.WordCount; i += 2)
                    wordsAt_.push_back({static_cast<size_t>(r.Words[i]), r.Words[i + 1]});
                DrawWords(c.Font, c.Y, text, wordsAt_, c.Colour);
                break;
            case TCall::ckPicture: DrawPicture(c.Picture, c.R); break;
            case TCall::ckPictureClipped: DrawPictureClipped(c.Picture, c.R, c.Clip); break;
        }
    }
    if (only) {
        RestoreDC(dc_, saved);
        selected_ = -1;  // the font selected before the part is back
    }
    replaying_ = false;
}

bool THtGdiHost::Installed(const std::string& face) {
    auto it = installed_.find(face);
    if (it != installed_.end()) return it->second;
    bool found = false;
    LOGFONTA lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, face.c_str());
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExA(screen, &lf, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    installed_.emplace(face, found);
    return found;
}

std::string THtGdiHost::PickFace(const std::string& faces) {
    std::vector<std::string> list;
    size_t i = 0;
    while (i <= faces.size()) {
        size_t comma = faces.find(',', i);
        if (comma == std::string::npos) comma = faces.size();
        std::string face = faces.substr(i, comma - i);
        i = comma + 1;
        if (face.empty() || face.size() >= LF_FACESIZE) continue;
        if (Installed(face)) return face;
        list.push_back(face);
    }
    // None installed: a metric twin of one of them where there is one (as
    // on systems that carry the Liberation fonts), else the system
    // substitutes for the first.
    static const std::pair<const char*, const char*> kTwins[] = {
        {"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"},
        {"Arial", "Liberation Sans"},            {"Helvetica", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},      {"Courier", "Liberation Mono"}};
    for (const std::string& face : list)
        for (const auto& [name, twin] : kTwins)
            if (SameTextAscii(face, name) && Installed(twin)) return twin;
    return list.empty() ? std::string() : list.front();
}

int THtGdiHost::Font(const THtFontSpec& spec) {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].Spec == spec) return static_cast<int>(i);
    // A page that asks for ever more fonts gets the nearest size of those it
    // has: the process's drawing objects are finite.
    if (fonts_.size() >= kMaxFonts) {
        size_t best = 0;
        for (size_t i = 1; i < fonts_.size(); ++i)
            if (std::abs(fonts_[i].Spec.SizePx - spec.SizePx) < std::abs(fonts_[best].Spec.SizePx - spec.SizePx))
                best = i;
        return static_cast<int>(best);
    }
    std::string face = PickFace(spec.Face);
    HFONT h = CreateFontA(-std::max(1, spec.SizePx), 0, 0, 0, spec.Bold ? FW_BOLD : FW_NORMAL, spec.Italic,
                          spec.Underline, spec.StrikeOut, static_cast<BYTE>(charSet_), OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    if (!h) h = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    fonts_.push_back({spec, h, {}, false, {}, face, 1.0});
    return static_cast<int>(fonts_.size() - 1);
}

void THtGdiHost::Select(int font) {
    if (font == selected_ || font < 0 || static_cast<size_t>(font) >= fonts_.size() || !dc_) return;
    HGDIOBJ old = SelectObject(dc_, fonts_[static_cast<size_t>(font)].Handle);
    if (!originalFont_) originalFont_ = old;
    selected_ = font;
}

THtFontMetrics THtGdiHost::Metrics(int font) {
    if (font < 0 || static_cast<size_t>(font) >= fonts_.size()) return {};
    FontEntry& f = fonts_[static_cast<size_t>(font)];
    if (!f.HaveMetrics) {
        Select(font);
        TEXTMETRICA tm{};
        // The font's line gap is shared out above and below, as browsers
        // space their lines.
        if (dc_ && GetTextMetricsA(dc_, &tm))
            f.Metrics = {tm.tmAscent + tm.tmExternalLeading / 2,
                         tm.tmDescent + tm.tmExternalLeading - tm.tmExternalLeading / 2};
        else f.Metrics = {f.Spec.SizePx * 4 / 5, f.Spec.SizePx / 5};
        f.HaveMetrics = true;
    }
    return f.Metrics;
}

namespace {
// Advances are read at this em size, where hinting no longer rounds them,
// and scaled: text then takes the width its font was designed for at any
// size and on any device (as browsers lay it out), and glyphs are placed
// at those positions when drawn.
constexpr int kDesignEm = 2048;
}  // namespace

const std::vector<int>& THtGdiHost::Advances(int font) {
    FontEntry& f = fonts_[static_cast<size_t>(font)];
    if (f.Advances.empty()) {
        f.Advances.assign(256, 0);
        const THtFontSpec& sp = f.Spec;
        HFONT big = CreateFontA(-kDesignEm, 0, 0, 0, sp.Bold ? FW_BOLD : FW_NORMAL, sp.Italic, FALSE, FALSE,
                                static_cast<BYTE>(charSet_), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                DEFAULT_PITCH | FF_DONTCARE, f.Face.c_str());
        HDC mem = CreateCompatibleDC(nullptr);
        if (big && mem) {
            HGDIOBJ old = SelectObject(mem, big);
            GetCharWidth32A(mem, 0, 255, f.Advances.data());
            SelectObject(mem, old);
        }
        if (mem) DeleteDC(mem);
        if (big) DeleteObject(big);
        f.Scale = sp.Size > 0 ? sp.Size : std::max(1, sp.SizePx);
    }
    return f.Advances;
}

int THtGdiHost::TextWidth(int font, std::string_view text) {
    if (text.empty() || font < 0 || static_cast<size_t>(font) >= fonts_.size()) return 0;
    const std::vector<int>& adv = Advances(font);
    long long total = 0;
    for (unsigned char c : text) total += adv[c];
    double size = fonts_[static_cast<size_t>(font)].Scale;
    return static_cast<int>(std::lround(static_cast<double>(total) * size / kDesignEm));
}

void THtGdiHost::FillRect(const THtRect& r, THtColor colour) {
    if (r.Empty()) return;
    if (recording_) {
        TCall c;
        c.Kind = TCall::ckFill;
        c.R = r;
        c.Colour = colour;
        Record(c);
        return;
    }
    if (!dc_) return;
    haveDrawn_ = haveDrawn_ && replaying_;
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

void THtGdiHost::DrawText(int font, int x, int baselineY, std::string_view text, THtColor colour) {
    if (text.empty() || font < 0 || static_cast<size_t>(font) >= fonts_.size()) return;
    if (recording_) {
        TCall c;
        c.Kind = TCall::ckText;
        c.Font = font;
        c.X = x;
        c.Y = baselineY;
        c.Colour = colour;
        Record(c, text);
        return;
    }
    if (!dc_) return;
    haveDrawn_ = haveDrawn_ && replaying_;
    Select(font);
    SetTextColor(dc_, colour);
    SetBkMode(dc_, TRANSPARENT);
    UINT align = SetTextAlign(dc_, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    // Each glyph where TextWidth of the text before it says.
    const std::vector<int>& adv = Advances(font);
    double size = fonts_[static_cast<size_t>(font)].Scale;
    size_t n = std::min<size_t>(text.size(), 32767);
    dx_.resize(n);
    long long sum = 0;
    int prev = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += adv[static_cast<unsigned char>(text[i])];
        int pos = static_cast<int>(std::lround(static_cast<double>(sum) * size / kDesignEm));
        dx_[i] = pos - prev;
        prev = pos;
    }
    const FontEntry& f = fonts_[static_cast<size_t>(font)];
    Emit(x, baselineY, text.substr(0, n), !f.Spec.Underline && !f.Spec.StrikeOut);
    SetTextAlign(dc_, align);
}

void THtGdiHost::DrawWords(int font, int baselineY, std::string_view text, const std::vector<TWordAt>& words,
                           THtColor colour) {
    if (text.empty() || words.empty() || font < 0 || static_cast<size_t>(font) >= fonts_.size()) return;
    if (recording_) {
        TCall c;
        c.Kind = TCall::ckWords;
        c.Font = font;
        c.Y = baselineY;
        c.Colour = colour;
        c.WordsAt = static_cast<uint32_t>(recorded_.Words.size());
        c.WordCount = static_cast<uint32_t>(words.size());
        for (const TWordAt& w : words) {
            recorded_.Words.push_back(static_cast<int>(std::min<size_t>(w.Offset, 0x7FFFFFFF)));
            recorded_.Words.push_back(w.X);
        }
        Record(c, text);
        return;
    }
    if (!dc_) return;
    haveDrawn_ = haveDrawn_ && replaying_;
    const FontEntry& f = fonts_[static_cast<size_t>(font)];
    if (text.size() > 32767) {
        THtHost::DrawWords(font, baselineY, text, words, colour);
        return;
    }
    // An underline or strike-out runs on through the spaces between the
    // words, as in one call of the whole text: those keep their spaces.
    bool lined = f.Spec.Underline || f.Spec.StrikeOut;
    Select(font);
    SetTextColor(dc_, colour);
    SetBkMode(dc_, TRANSPARENT);
    UINT align = SetTextAlign(dc_, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    const std::vector<int>& adv = Advances(font);
    double size = f.Scale;
    size_t n = text.size();
    dx_.resize(n);
    // Pen positions from the first word's x, as the calls of the default
    // would place the glyphs: from the start of each piece on, where a
    // word not at its natural place starts a piece.
    int x0 = words[0].X, prev = 0, start = 0;
    size_t w = 0;
    long long sum = 0;
    for (size_t i = 0; i < n; ++i) {
        if (w + 1 < words.size() && i + 1 == words[w + 1].Offset) {
            ++w;
            long long with = sum + adv[static_cast<unsigned char>(text[i])];
            int natural = start + static_cast<int>(std::lround(static_cast<double>(with) * size / kDesignEm));
            if (natural != words[w].X - x0) {  // a new piece; the space reaches to the word
                sum = 0;
                start = words[w].X - x0;
                dx_[i] = start - prev;
                prev = start;
                continue;
            }
        }
        sum += adv[static_cast<unsigned char>(text[i])];
        int pos = start + static_cast<int>(std::lround(static_cast<double>(sum) * size / kDesignEm));
        dx_[i] = pos - prev;
        prev = pos;
    }
    Emit(x0, baselineY, text, !lined);
    SetTextAlign(dc_, align);
}

void THtGdiHost::Emit(int x, int baselineY, std::string_view text, bool dropSpaces) {
    // A space puts no pixel down but costs a text call as much as a letter
    // does (under wine about half a microsecond each): its advance goes to
    // the glyph before it, or moves the start, and every glyph stays where
    // it was. Not where the font draws a line under or through the spaces.
    size_t n = text.size(), k = 0;
    if (dropSpaces) {
        chars_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            if (text[i] == ' ') {
                if (k > 0) dx_[k - 1] += dx_[i];
                else x += dx_[i];
                continue;
            }
            chars_[k] = text[i];
            dx_[k] = dx_[i];
            ++k;
        }
        text = std::string_view(chars_.data(), k);
    }
    if (!text.empty())
        ExtTextOutA(dc_, x, baselineY, 0, nullptr, text.data(), static_cast<UINT>(text.size()), dx_.data());
}

void THtGdiHost::DrawPicture(int picture, const THtRect& r) {
    if (recording_) {
        TCall c;
        c.Kind = TCall::ckPicture;
        c.Picture = picture;
        c.R = r;
        Record(c);
        return;
    }
    const THtGdiPicture* p = pictures_->Get(picture);
    if (!p || !dc_ || r.Empty()) return;
    haveDrawn_ = haveDrawn_ && replaying_;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = p->Width;
    bi.bmiHeader.biHeight = -p->Height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    if (p->Alpha && canBlend_) {
        // Premultiplied copy in a DIB section, blended over what is there.
        void* bits = nullptr;
        HDC mem = CreateCompatibleDC(dc_);
        HBITMAP bmp = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (mem && bmp && bits) {
            uint32_t* out = static_cast<uint32_t*>(bits);
            for (size_t i = 0; i < p->Pixels.size(); ++i) {
                uint32_t px = p->Pixels[i], a = px >> 24;
                uint32_t rr = ((px >> 16) & 0xFF) * a / 255, g = ((px >> 8) & 0xFF) * a / 255, b = (px & 0xFF) * a / 255;
                out[i] = (a << 24) | (rr << 16) | (g << 8) | b;
            }
            HGDIOBJ old = SelectObject(mem, bmp);
            BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            AlphaBlend(dc_, r.Left, r.Top, r.Width(), r.Height(), mem, 0, 0, p->Width, p->Height, bf);
            SelectObject(mem, old);
        }
        if (bmp) DeleteObject(bmp);
        if (mem) DeleteDC(mem);
        return;
    }
    const uint32_t* src = p->Pixels.data();
    std::vector<uint32_t> flat;
    if (p->Alpha) {  // no blending on this device: over white
        flat.resize(p->Pixels.size());
        for (size_t i = 0; i < flat.size(); ++i) {
            uint32_t px = p->Pixels[i], a = px >> 24;
            auto ch = [&](int shift) { return (((px >> shift) & 0xFF) * a + 255 * (255 - a)) / 255; };
            flat[i] = (ch(16) << 16) | (ch(8) << 8) | ch(0);
        }
        src = flat.data();
    }
    int oldMode = SetStretchBltMode(dc_, COLORONCOLOR);
    StretchDIBits(dc_, r.Left, r.Top, r.Width(), r.Height(), 0, 0, p->Width, p->Height, src, &bi, DIB_RGB_COLORS,
                  SRCCOPY);
    SetStretchBltMode(dc_, oldMode);
}

void THtGdiHost::DrawPictureClipped(int picture, const THtRect& r, const THtRect& clip) {
    if (recording_) {
        TCall c;
        c.Kind = TCall::ckPictureClipped;
        c.Picture = picture;
        c.R = r;
        c.Clip = clip;
        Record(c);
        return;
    }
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

void THtGdiHost::FreePictures() { pictures_->Clear(); }

void THtGdiHost::Invalidate() {
    if (window_) InvalidateRect(window_, nullptr, FALSE);
}

HCURSOR THtGdiHost::CurrentCursor() const {
    return LoadCursor(nullptr, cursor_ == hcHand ? IDC_HAND : cursor_ == hcIBeam ? IDC_IBEAM : IDC_ARROW);
}

void THtGdiHost::SetCursor(THtCursor c) {
    cursor_ = c;
    if (window_) ::SetCursor(CurrentCursor());
}

void THtGdiHost::ScrollBarChanged(int position, int range, int page) {
    if (!window_) return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // Always there, disabled when the page fits: a bar that came and went
    // would change the width and with it the layout.
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = std::max(0, range - 1);
    si.nPage = static_cast<UINT>(std::max(0, page));
    si.nPos = position;
    // Nothing to do for a reload or a repaint that leaves it as it is.
    SCROLLINFO now{};
    now.cbSize = sizeof now;
    now.fMask = SIF_ALL;
    if (GetScrollInfo(window_, SB_VERT, &now) && now.nMin == si.nMin && now.nMax == si.nMax &&
        now.nPage == si.nPage && now.nPos == si.nPos)
        return;
    if (SetBar(window_, SB_VERT, si)) framePending_ = true;
}

void THtGdiHost::FrameAfterPaint() {
    if (!framePending_ || !window_) return;
    framePending_ = false;
    RedrawFrame(window_);
}

void THtGdiHost::HScrollBarChanged(int position, int range, int page) {
    if (!window_) return;
    // Only while the document is wider than the window: the bar takes
    // height, which changes no line.
    bool need = range > page;
    bool shown = (GetWindowLongA(window_, GWL_STYLE) & WS_HSCROLL) != 0;
    if (!need && !shown) return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    si.nMax = need ? range - 1 : 0;
    si.nPage = need ? static_cast<UINT>(std::max(0, page)) : 0;
    si.nPos = need ? position : 0;
    SCROLLINFO now{};
    now.cbSize = sizeof now;
    now.fMask = SIF_ALL;
    if (need == shown && GetScrollInfo(window_, SB_HORZ, &now) && now.nMin == si.nMin && now.nMax == si.nMax &&
        now.nPage == si.nPage && now.nPos == si.nPos)
        return;
    if (need == shown) {
        if (SetBar(window_, SB_HORZ, si)) RedrawFrame(window_);
        return;
    }
    SetScrollInfo(window_, SB_HORZ, &si, FALSE);
    ShowScrollBar(window_, SB_HORZ, need ? TRUE : FALSE);
    RedrawFrame(window_);
}

bool THtGdiHost::SetClipboardText(const std::string& text) {
    if (!OpenClipboard(window_)) return false;
    bool ok = false;
    if (EmptyClipboard()) {
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        if (mem) {
            if (void* p = GlobalLock(mem)) {
                std::memcpy(p, text.c_str(), text.size() + 1);
                GlobalUnlock(mem);
                ok = SetClipboardData(CF_TEXT, mem) != nullptr;
            }
            if (!ok) GlobalFree(mem);
        }
    }
    CloseClipboard();
    return ok;
}

void THtGdiHost::DrawEllipse(const THtRect& r, THtColor colour, bool filled) {
    if (!dc_ || r.Empty()) return;
    // Selected into the device for the call, then put back and deleted.
    struct Selected {
        HDC Dc;
        HGDIOBJ Object, Old;
        bool Own;
        Selected(HDC dc, HGDIOBJ object, bool own) : Dc(dc), Object(object), Old(nullptr), Own(own) {
            if (Object) Old = SelectObject(Dc, Object);
        }
        ~Selected() {
            if (Old) SelectObject(Dc, Old);
            if (Own && Object) DeleteObject(Object);
        }
        Selected(const Selected&) = delete;
        Selected& operator=(const Selected&) = delete;
    };
    Selected pen(dc_, CreatePen(PS_INSIDEFRAME, 1, colour), true);
    Selected brush(dc_, filled ? CreateSolidBrush(colour) : GetStockObject(NULL_BRUSH), filled);
    if (!pen.Old || !brush.Old) return;
    Ellipse(dc_, r.Left, r.Top, r.Right, r.Bottom);
}
