// GDI text for surfaces: fonts created from the style's description and
// selected into the surface's memory DC, text written with TextOut in
// transparent mode, and the plain-font helper of the message boxes.
#include <windows.h>

#include <cstring>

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

class TGdiText : public TTextDevice {
public:
    explicit TGdiText(TSurface& S) : Surface(S) {
        if (Surface.DC) SetBkMode(Dc(), TRANSPARENT);
    }

    void SelectFont(const TLogFont& Font, uint32_t Colour) override {
        SetTextColor(Dc(), COLORREF(Colour));
        const LOGFONTA lf = ToLogFont(Font);
        HFONT font = CreateFontIndirectA(&lf);
        if (!font) return; // drawing goes on in the font the DC has
        Surface.FontHandle = font;
        Surface.OldFont = SelectObject(Dc(), font);
    }

    void ReleaseFont() override {
        if (!Surface.FontHandle) return;
        SelectObject(Dc(), static_cast<HGDIOBJ>(Surface.OldFont));
        DeleteObject(static_cast<HGDIOBJ>(Surface.FontHandle));
        Surface.FontHandle = nullptr;
        Surface.OldFont = nullptr;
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
        TextOutA(Dc(), X, Y, S.data(), int(S.size()));
        Pending = true;
    }

    void Flush() override {
        if (Pending) GdiFlush();
        Pending = false;
    }

private:
    HDC Dc() const { return static_cast<HDC>(Surface.DC); }
    TSurface& Surface;
    bool Pending = false;
};

} // namespace

std::unique_ptr<TTextDevice> NewTextDevice(TSurface& Surface) {
    return std::make_unique<TGdiText>(Surface);
}

void SetDCFont(void* Dc, void*& Saved, const std::string& Name, int32_t Size, uint32_t) {
    HDC dc = static_cast<HDC>(Dc);
    if (Saved) {
        HGDIOBJ ours = SelectObject(dc, static_cast<HGDIOBJ>(Saved));
        Saved = nullptr;
        if (ours) DeleteObject(ours);
    }
    if (Size == 0) return;
    TLogFont plain;
    MakePlainLogFont(plain, Name, Size);
    const LOGFONTA lf = ToLogFont(plain);
    HFONT font = CreateFontIndirectA(&lf);
    if (!font) return;
    Saved = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
}
