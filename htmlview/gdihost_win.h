// The GDI host: measures and draws with GDI on a device context (the
// window's back buffer, a printer, a bitmap), with pictures from a store
// that several hosts share (picturestore_win.h) and, for the control's
// window, its window services (gdiwindow_win.h).
//
// Text is measured with each font's glyph advances read at a large design
// size and scaled, so that it takes the width its font was designed for at
// any size and on any device, as browsers lay it out; each word is drawn
// with its glyphs spaced by the advances the device gives them (hinted,
// as GDI spaces them), fitted evenly to the word's measured width, so
// that no gap inside a word grows where hinting and design differ
// (gditext_win.cpp). Pictures with
// transparency are alpha-blended where the device can, else drawn over
// white. The window paints through a recording host over this one
// (recordhost.h), which draws only what changed.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/handles_win.h"
#include "htmlview/gdiwindow_win.h"
#include "htmlview/host.h"
#include "htmlview/picturestore_win.h"

class THtGdiHost : public THtHost {
  public:
    static constexpr size_t kMaxFonts = 256;
    // dc: the device measured and drawn on (not owned). window: the control
    // (null for a printer host). pictures: the store to share, or null for
    // one of its own.
    THtGdiHost(HDC dc, HWND window, std::shared_ptr<THtPictureStore> pictures);
    ~THtGdiHost() override;
    THtGdiHost(const THtGdiHost&) = delete;
    THtGdiHost& operator=(const THtGdiHost&) = delete;

    // Another device: what this host selected into the one before goes back.
    void SetDC(HDC dc);
    HDC DC() const { return dc_; }
    void SetCharSet(int charSet) { charSet_ = charSet; }
    // Alpha blending works on screens and memory bitmaps, not on printers.
    void SetCanBlend(bool on) { canBlend_ = on; }
    std::shared_ptr<THtPictureStore> Pictures() const { return pictures_; }
    HCURSOR CurrentCursor() const { return window_.CurrentCursor(); }
    // Draws the vertical bar if it changed (see gdiwindow_win.h).
    void FrameAfterPaint() { window_.FrameAfterPaint(); }
    size_t FontCount() const { return fonts_.size(); }

    // Fonts: one GDI font per distinct font description, up to kMaxFonts;
    // past them the font of the nearest size. The face is the first of the
    // description's families that is installed, else a metric twin of one,
    // else the first.
    int Font(const THtFontSpec& spec) override;
    THtFontMetrics Metrics(int font) override;
    int TextWidth(int font, std::string_view text) override;
    long long TextWidth64(int font, std::string_view text) override;
    void FillRect(const THtRect& r, THtColor colour) override;
    void DrawText(int font, int x, int baselineY, std::string_view text, THtColor colour) override;
    // One call for all the words, each glyph where DrawText would put it;
    // an underline or strike-out of the font runs on through the spaces.
    void DrawWords(int font, int baselineY, std::string_view text,
                   const std::vector<TWordAt>& words, THtColor colour) override;
    void DrawPicture(int picture, const THtRect& r) override;
    void DrawPictureClipped(int picture, const THtRect& r, const THtRect& clip) override;
    int DecodePicture(const uint8_t* data, size_t size, int& width, int& height) override;
    void FreePictures() override;
    void Invalidate() override { window_.Invalidate(); }
    void SetCursor(THtCursor c) override { window_.SetCursor(c); }
    void ScrollBarChanged(int position, int range, int page) override {
        window_.ScrollBarChanged(position, range, page);
    }
    void HScrollBarChanged(int position, int range, int page) override {
        window_.HScrollBarChanged(position, range, page);
    }
    bool SetClipboardText(const std::string& text) override {
        return window_.SetClipboardText(text);
    }
    // GDI's Ellipse with a pen of one pixel inside r, and a brush when filled.
    void DrawEllipse(const THtRect& r, THtColor colour, bool filled) override;
    // The device's clip region, saved and put back.
    bool BeginClip(const THtRect& r) override;
    void EndClip() override;
    // The device, and the pictures' generation and blending.
    THtTargetState TargetState() const override;

  private:
    struct FontEntry {
        THtFontSpec Spec;
        TScopedFont Owned; // null when Handle is a stock font
        HFONT Handle;
        THtFontMetrics Metrics;
        bool HaveMetrics = false;
        std::vector<int> Advances; // of the 256 bytes at the design size, read on first use
        // Kerning at the design size: Kerns[first][second], a row only for
        // characters that begin a pair; read with the advances.
        std::vector<std::vector<int16_t>> Kerns;
        std::vector<int> Device; // of the 256 bytes on the device (hinted), read on first use
        std::string Face;        // as chosen
        double Scale = 1;        // em size in pixels, exact
    };
    // ExtTextOut of text at (x, baseline) with the glyph advances in dx_;
    // dropSpaces: without the spaces, every other glyph in its place.
    void Emit(int x, int baselineY, std::string_view text, bool dropSpaces);
    const std::vector<int>& Advances(int font);
    // The design width of text: advances and kerning.
    long long DesignWidth(int font, std::string_view text);
    const std::vector<int>& DeviceAdvances(int font);
    // dx_ of text[from, to) for glyphs spaced by their device advances and
    // fitted, evenly, to span pixels.
    void Fit(int font, std::string_view text, size_t from, size_t to, int span);
    std::string PickFace(const std::string& faces);
    bool Installed(const std::string& face);
    void Select(int font);

    HDC dc_;
    THtWindowServices window_;
    std::shared_ptr<THtPictureStore> pictures_;
    // The last pictures drawn at another size, smoothly scaled, by picture
    // and size; dropped when the store's ids change or they grow too many.
    struct TScaled {
        int Picture;
        uint64_t Generation;
        THtGdiPicture Pic;
    };
    std::vector<TScaled> scaled_;
    const THtGdiPicture* Scaled(int picture, const THtGdiPicture& p, int w, int h);
    std::vector<FontEntry> fonts_;
    std::map<std::string, bool> installed_;
    int selected_ = -1;
    HGDIOBJ originalFont_ = nullptr;
    int charSet_ = DEFAULT_CHARSET;
    bool canBlend_ = true;
    std::vector<int> dx_;   // glyph spacing of the text being drawn
    std::string chars_;     // the text being drawn, without its spaces
    bool patFills_ = false; // fills with the DC's brush: a true-colour raster device
    HGDIOBJ originalBrush_ = nullptr;
    int clipSaved_ = 0; // SaveDC's level while clipped
};
