// The GDI host: measures and draws with GDI on a device context (the
// window's back buffer or a printer), decodes pictures with the Windows
// Imaging Component, and carries the window services (repaint, cursor,
// scroll bar, clipboard) for the control's window.
//
// Decoded pictures live in a store that several hosts share, so a printer
// host draws the pictures the screen host decoded. Pictures with
// transparency are drawn with alpha blending where the device can, else
// over white.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/host.h"

struct THtGdiPicture {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;  // top-down, 0xAARRGGBB, not premultiplied
    bool Alpha = false;            // some pixel is not opaque
};

class THtPictureStore {
public:
    // WIC decoding; -1 on failure or past the size caps.
    int Decode(const uint8_t* data, size_t size, int& width, int& height);
    const THtGdiPicture* Get(int id) const;
    void Clear() {
        pictures_.clear();
        pixels_ = 0;
    }

private:
    static constexpr int64_t kMaxStorePixels = 64ll * 1024 * 1024;
    std::vector<THtGdiPicture> pictures_;
    int64_t pixels_ = 0;
};

class THtGdiHost : public THtHost {
public:
    static constexpr size_t kMaxFonts = 256;
    // dc: the device measured and drawn on (not owned). window: the control
    // (null for a printer host).
    THtGdiHost(HDC dc, HWND window, std::shared_ptr<THtPictureStore> pictures);
    ~THtGdiHost() override;
    THtGdiHost(const THtGdiHost&) = delete;
    THtGdiHost& operator=(const THtGdiHost&) = delete;

    void SetDC(HDC dc);
    HDC DC() const { return dc_; }
    void SetCharSet(int charSet) { charSet_ = charSet; }
    // Alpha blending works on screens and memory bitmaps, not on printers.
    void SetCanBlend(bool on) { canBlend_ = on; }
    std::shared_ptr<THtPictureStore> Pictures() const { return pictures_; }
    HCURSOR CurrentCursor() const;
    size_t FontCount() const { return fonts_.size(); }

    int Font(const THtFontSpec& spec) override;
    THtFontMetrics Metrics(int font) override;
    int TextWidth(int font, std::string_view text) override;
    void FillRect(const THtRect& r, THtColor colour) override;
    void DrawText(int font, int x, int baselineY, std::string_view text, THtColor colour) override;
    // One call for all the words of a font without a line of its own
    // (underline, strike-out), each glyph where DrawText would put it.
    void DrawWords(int font, int baselineY, std::string_view text, const std::vector<TWordAt>& words,
                   THtColor colour) override;
    void DrawPicture(int picture, const THtRect& r) override;
    void DrawPictureClipped(int picture, const THtRect& r, const THtRect& clip) override;
    int DecodePicture(const uint8_t* data, size_t size, int& width, int& height) override;
    void FreePictures() override;
    void Invalidate() override;
    void SetCursor(THtCursor c) override;
    void ScrollBarChanged(int position, int range, int page) override;
    void HScrollBarChanged(int position, int range, int page) override;
    bool SetClipboardText(const std::string& text) override;
    // GDI's Ellipse with a pen of one pixel inside r, and a brush when filled.
    void DrawEllipse(const THtRect& r, THtColor colour, bool filled) override;

private:
    struct FontEntry {
        THtFontSpec Spec;
        HFONT Handle;
        THtFontMetrics Metrics;
        bool HaveMetrics = false;
        std::vector<int> Advances;  // of the 256 bytes at the design size, read on first use
        std::string Face;           // as chosen
        double Scale;               // em size in pixels, exact
    };
    const std::vector<int>& Advances(int font);
    std::string PickFace(const std::string& faces);
    bool Installed(const std::string& face);
    void Select(int font);

    HDC dc_;
    HWND window_;
    std::shared_ptr<THtPictureStore> pictures_;
    std::vector<FontEntry> fonts_;
    std::map<std::string, bool> installed_;
    int selected_ = -1;
    HGDIOBJ originalFont_ = nullptr;
    int charSet_ = DEFAULT_CHARSET;
    bool canBlend_ = true;
    THtCursor cursor_ = hcArrow;
    std::vector<int> dx_;  // glyph spacing of the text being drawn
};
