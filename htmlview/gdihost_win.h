// The GDI host: measures and draws with GDI on a device context (the
// window's back buffer or a printer), decodes pictures with the Windows
// Imaging Component, and carries the window services (repaint, cursor,
// scroll bar, clipboard) for the control's window.
//
// Decoded pictures live in a store that several hosts share, so a printer
// host draws the pictures the screen host decoded. Pictures with
// transparency are drawn with alpha blending where the device can, else
// over white.
//
// The window paints into a back buffer it keeps: the host records a paint's
// drawing calls and draws them only when they differ from those the buffer
// already holds, since under some systems every GDI call has a fixed cost of
// microseconds and a repaint of an unchanged page would redo them all.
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
        ++generation_;
    }
    // Changes whenever an id may come to stand for other pixels.
    uint64_t Generation() const { return generation_; }

private:
    static constexpr int64_t kMaxStorePixels = 64ll * 1024 * 1024;
    std::vector<THtGdiPicture> pictures_;
    int64_t pixels_ = 0;
    uint64_t generation_ = 0;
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

    // Recording: between BeginRecording and EndRecording the drawing calls
    // are kept, not drawn (measuring works as ever). EndRecording draws them
    // on the current DC and returns true, unless they are the calls last
    // drawn there and nothing has drawn on it since: then the DC holds them
    // already and it returns false. fresh: the DC's bitmap was remade, or
    // changed by someone else, since. AbandonRecording drops a recording
    // cut short.
    // When only a few calls differ, only the part of the target they cover
    // is drawn again. LastDrawn: how many calls the last EndRecording drew.
    void BeginRecording();
    bool EndRecording(bool fresh);
    void AbandonRecording();
    size_t LastDrawn() const { return lastDrawn_; }

    int Font(const THtFontSpec& spec) override;
    THtFontMetrics Metrics(int font) override;
    int TextWidth(int font, std::string_view text) override;
    void FillRect(const THtRect& r, THtColor colour) override;
    void DrawText(int font, int x, int baselineY, std::string_view text, THtColor colour) override;
    // One call for all the words, each glyph where DrawText would put it;
    // an underline or strike-out of the font runs on through the spaces.
    void DrawWords(int font, int baselineY, std::string_view text, const std::vector<TWordAt>& words,
                   THtColor colour) override;
    void DrawPicture(int picture, const THtRect& r) override;
    void DrawPictureClipped(int picture, const THtRect& r, const THtRect& clip) override;
    int DecodePicture(const uint8_t* data, size_t size, int& width, int& height) override;
    void FreePictures() override;
    void Invalidate() override;
    void SetCursor(THtCursor c) override;
    // The vertical bar takes its new values at once but is drawn again only
    // by FrameAfterPaint, which the window calls once a paint has put the
    // text on the screen: under some systems a themed bar takes longer to
    // draw than a page, and a new page's text should not wait for it.
    void ScrollBarChanged(int position, int range, int page) override;
    void FrameAfterPaint();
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
    // One drawing call, its text and words kept in the recording's pools.
    struct TCall {
        enum TKind : uint8_t { ckFill, ckText, ckWords, ckPicture, ckPictureClipped } Kind = ckFill;
        int Font = 0, X = 0, Y = 0, Picture = 0;
        THtColor Colour = 0;
        THtRect R, Clip;
        uint32_t TextAt = 0, TextLen = 0, WordsAt = 0, WordCount = 0;
        bool operator==(const TCall&) const = default;
    };
    struct TRecording {
        std::vector<TCall> Calls;
        std::string Text;
        std::vector<int> Words;  // offset and x of each word, in turn
        uint64_t PictureGeneration = 0;
        bool CanBlend = true;
        void Clear() {
            Calls.clear();
            Text.clear();
            Words.clear();
        }
        bool operator==(const TRecording&) const = default;
    };
    void Record(const TCall& call, std::string_view text = {});
    // ExtTextOut of text at (x, baseline) with the glyph advances in dx_;
    // dropSpaces: without the spaces, every other glyph in its place.
    void Emit(int x, int baselineY, std::string_view text, bool dropSpaces);
    // Draws the calls, or only the part of them within *only.
    void Draw(const TRecording& r, const THtRect* only = nullptr);
    // Where a call may put pixels (text: generously).
    THtRect Bounds(const TRecording& r, const TCall& c);
    // The part of the target where now's calls would change the pixels was's
    // left; false when that is not worth finding (many calls differ, or
    // their number, or the pictures).
    bool Damage(const TRecording& was, const TRecording& now, THtRect& damage);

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
    bool framePending_ = false;  // the vertical bar changed its look and waits for the next paint
    THtCursor cursor_ = hcArrow;
    std::vector<int> dx_;  // glyph spacing of the text being drawn
    std::string chars_;    // the text being drawn, without its spaces
    bool patFills_ = false;  // fills with the DC's brush: a true-colour raster device
    HGDIOBJ originalBrush_ = nullptr;
    bool recording_ = false;
    TRecording recorded_, drawn_;
    bool haveDrawn_ = false;  // drawnOn_ holds drawn_
    HDC drawnOn_ = nullptr;
    bool replaying_ = false;
    std::vector<TWordAt> wordsAt_;  // words of a recorded call being drawn
    size_t lastDrawn_ = 0;
};
