// GDI text for surfaces: fonts created from the style's description and
// selected into the surface's memory DC, text written with TextOut in
// transparent mode, and the plain-font helper of the message boxes.
//
// A book has a few dozen fonts and its pages switch between them all the
// time, so each font is created once and kept, with its metrics, in one
// table for the program's life (every surface's DC is a memory DC like the
// screen's, so a font measures the same in all of them).
#include <windows.h>

#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/handles_win.h"
#include "reader/imaging/surfaces.h"

namespace {

LOGFONTA ToLogFont(const TLogFont& F) {
    static_assert(sizeof(LOGFONTA) == sizeof(TLogFont));
    static_assert(offsetof(LOGFONTA, lfFaceName) == offsetof(TLogFont, lfFaceName));
    static_assert(offsetof(LOGFONTA, lfCharSet) == offsetof(TLogFont, lfCharSet));
    LOGFONTA lf;
    std::memcpy(&lf, &F, sizeof lf);
    return lf;
}

// A font made once: its handle and what was measured of it.
struct TGdiFont {
    HFONT Handle = nullptr;
    TFontMetrics Metrics;
};

// The fonts of all surfaces. A font that cannot be made is not kept; past
// the limit (far above any book's) fonts are made and freed per use again.
TGdiFont* KeptFont(const TLogFont& F) {
    static std::unordered_map<TFontKey, TGdiFont, TFontKeyHash> Fonts;
    constexpr size_t Limit = 1024;
    const TFontKey Key(F);
    auto found = Fonts.find(Key);
    if (found != Fonts.end()) return &found->second;
    if (Fonts.size() >= Limit) return nullptr;
    const LOGFONTA lf = ToLogFont(F);
    HFONT Handle = CreateFontIndirectA(&lf);
    if (!Handle) return nullptr;
    TGdiFont& Made = Fonts[Key];
    Made.Handle = Handle;
    return &Made;
}

class TGdiText : public TTextDevice {
  public:
    explicit TGdiText(TSurface& S) : Surface(S) {
        if (Surface.DC) SetBkMode(Dc(), TRANSPARENT);
    }

    ~TGdiText() override { Emit(); }

    // A font that replaces another goes straight in: the DC's own font is
    // put back only when the surface lets go of fonts altogether.
    void SwitchFont(const TLogFont& Font, uint32_t Colour) override { SelectFont(Font, Colour); }

    void SelectFont(const TLogFont& Font, uint32_t Colour) override {
        Emit();
        // Underline and strike-out run across the whole of one output, so
        // characters of such fonts are never put out together.
        Joinable = !Font.lfUnderline && !Font.lfStrikeOut;
        SetTextColor(Dc(), COLORREF(Colour));
        HFONT Handle = nullptr;
        TScopedFont Created;
        if (TGdiFont* Kept = KeptFont(Font)) {
            Handle = Kept->Handle;
        } else {
            const LOGFONTA lf = ToLogFont(Font);
            Created.Reset(CreateFontIndirectA(&lf));
            Handle = Created.Get();
        }
        if (!Handle) return; // drawing goes on in the font the DC has
        if (Selection) {
            // Ours replaces ours: the DC's own font stays the one to put back.
            SelectObject(Dc(), Handle);
        } else {
            Surface.OldFont = static_cast<HFONT>(GetCurrentObject(Dc(), OBJ_FONT));
            Selection.emplace(Dc(), Handle);
        }
        Own = std::move(Created); // a font made for the previous style goes now
        Surface.FontHandle = Handle;
    }

    TFontMetrics* Metrics(const TLogFont& Font) override {
        TGdiFont* Kept = KeptFont(Font);
        return Kept ? &Kept->Metrics : nullptr;
    }

    void ReleaseFont() override {
        Emit();
        Joinable = true;
        PutBackFont();
    }

    TTextExtent MeasureText(const std::string& S) override {
        SIZE size{};
        if (!GetTextExtentPoint32A(Dc(), S.data(), int(S.size()), &size)) return {};
        return {int32_t(size.cx), int32_t(size.cy)};
    }

    int32_t TextAscent() override {
        TEXTMETRICA tm{};
        if (!GetTextMetricsA(Dc(), &tm)) return 0;
        return int32_t(tm.tmAscent);
    }

    void DrawText(const std::string& S, int32_t X, int32_t Y) override {
        if (Batching && Joinable && S.size() == 1) {
            // One output with explicit advances puts each glyph at its own
            // origin, exactly as one output per character would.
            const int64_t step = int64_t(X) - LastX;
            if (!Run.empty() && (Y != RunY || step < 0 || step > INT32_MAX / 2)) Emit();
            if (Run.empty()) {
                RunX = X;
                RunY = Y;
            } else {
                Dx.push_back(INT(step));
            }
            Run += S;
            LastX = X;
            return;
        }
        Emit();
        TextOutA(Dc(), X, Y, S.data(), int(S.size()));
        Pending = true;
    }

    void Flush() override {
        Emit();
        if (Pending) GdiFlush();
        Pending = false;
    }

    void SetBatching(bool On) override {
        if (!On) Flush();
        Batching = On;
    }

  private:
    HDC Dc() const { return Surface.DC; }

    // The DC's font before ours back in place, ours deleted.
    void PutBackFont() {
        Selection.reset();
        Own.Reset();
        Surface.FontHandle = nullptr;
        Surface.OldFont = nullptr;
    }

    void Emit() {
        if (Run.empty()) return;
        Dx.push_back(0); // the advance after the last glyph draws nothing
        ExtTextOutA(Dc(), RunX, RunY, 0, nullptr, Run.data(), UINT(Run.size()), Dx.data());
        Run.clear();
        Dx.clear();
        Pending = true;
    }

    TSurface& Surface;
    bool Pending = false; // output not yet flushed to the cells
    bool Batching = false;
    bool Joinable = true; // the current font allows joined output
    std::string Run;      // characters held back, with their advances
    std::vector<INT> Dx;
    int32_t RunX = 0, RunY = 0, LastX = 0;
    TScopedFont Own;                        // a font made for the style, not kept
    std::optional<TSelectObject> Selection; // Own selected; put back before Own goes
};

} // namespace

void TSurface::MakeLogFont(LOGFONTA& LogFont, const TStyleFont& Font) {
    TLogFont ours;
    MakeLogFont(ours, Font);
    LogFont = ToLogFont(ours);
}

std::unique_ptr<TTextDevice> NewTextDevice(TSurface& Surface) {
    return std::make_unique<TGdiText>(Surface);
}

void SetDCFont(void* Dc, HFONT& Saved, const std::string& Name, int32_t Size, uint32_t) {
    HDC dc = static_cast<HDC>(Dc);
    if (Saved) {
        // The font displaced is the one an earlier call made; once it is
        // deleted Saved must not name it any more.
        HGDIOBJ ours = SelectObject(dc, Saved);
        Saved = nullptr;
        if (ours) DeleteObject(ours);
    }
    if (Size == 0) return;
    TLogFont plain;
    MakePlainLogFont(plain, Name, Size);
    const LOGFONTA lf = ToLogFont(plain);
    HFONT font = CreateFontIndirectA(&lf);
    SetBkMode(dc, TRANSPARENT);
    if (!font) return; // the DC keeps the font it has
    Saved = static_cast<HFONT>(SelectObject(dc, font));
}

void SetDCFont(void* Dc, void*& Saved, const std::string& Name, int32_t Size, uint32_t Colour) {
    HFONT font = static_cast<HFONT>(Saved);
    SetDCFont(Dc, font, Name, Size, Colour);
    Saved = font;
}
