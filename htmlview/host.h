// The host interface of the HTML engine: everything that touches a device.
//
// The engine measures text, draws, decodes pictures, changes the cursor,
// asks for repaints and uses the clipboard only through THtHost, so the
// same engine runs over GDI in the control's window, over a printer, and
// over the deterministic test host. Coordinates are pixels; text is
// single-byte Windows-1252.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// <windows.h> maps DrawText to DrawTextA/W; the hosts' operation keeps its
// name. Files that need both include <windows.h> first.
#ifdef DrawText
#undef DrawText
#endif

using THtColor = uint32_t; // 0x00BBGGRR

struct THtRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    bool Intersects(const THtRect& r) const {
        return Left < r.Right && r.Left < Right && Top < r.Bottom && r.Top < Bottom;
    }
    bool operator==(const THtRect&) const = default;
};

struct THtFontSpec {
    std::string Face; // family name; the host picks a substitute when absent
    int SizePx = 16;  // em height in pixels of the system font
    double Size = 0;  // exact em size text is measured at; 0: SizePx
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    bool Kerning = true; // the font's kerning pairs apply, as browsers apply them
    bool operator==(const THtFontSpec&) const = default;
};

struct THtFontMetrics {
    int Ascent = 0, Descent = 0; // above and below the baseline, in pixels
};

enum THtCursor { hcArrow, hcHand, hcIBeam };

// What a recording host (recordhost.h) compares to tell whether a host's
// target still shows the calls last drawn there: the device drawn on, and
// a count that changes whenever the same calls could give other pixels on
// it (pictures freed and their ids given out again, pictures drawn in
// another way).
struct THtTargetState {
    const void* Device = nullptr;
    uint64_t Generation = 0;
    bool operator==(const THtTargetState&) const = default;
};

class THtHost {
  public:
    virtual ~THtHost() = default;

    // Fonts: a small non-negative id per distinct spec, valid for the host's
    // life. Measuring returns the advance of the whole text.
    virtual int Font(const THtFontSpec& spec) = 0;
    virtual THtFontMetrics Metrics(int font) = 0;
    virtual int TextWidth(int font, std::string_view text) = 0;
    // The advance in 1/64 px, for a host that measures finer than whole
    // pixels (TextWidth is it rounded): lines then add up words as browsers
    // do, without a rounding per word.
    virtual long long TextWidth64(int font, std::string_view text) {
        return 64LL * TextWidth(font, text);
    }

    // Drawing, in the coordinates of the current target. DrawText puts the
    // text's baseline at y; decoration is the font's.
    virtual void FillRect(const THtRect& r, THtColor colour) = 0;
    virtual void DrawText(int font, int x, int baselineY, std::string_view text,
                          THtColor colour) = 0;
    // Words of one line in one font and colour: text holds them joined by
    // single spaces, words[i] where word i starts in text and the x it is
    // drawn at. By default a word at the place where the text before it in
    // the call would end goes out with that text as one DrawText (its space
    // and any decoration of the font with it); another starts a new one. A
    // host may use fewer calls for the same pixels.
    struct TWordAt {
        size_t Offset;
        int X;
    };
    virtual void DrawWords(int font, int baselineY, std::string_view text,
                           const std::vector<TWordAt>& words, THtColor colour);
    // Draws picture (an id from DecodePicture) scaled into r.
    virtual void DrawPicture(int picture, const THtRect& r) = 0;
    // The same, leaving everything outside clip as it is (tiles at the edge
    // of a cell).
    virtual void DrawPictureClipped(int picture, const THtRect& r, const THtRect& clip) = 0;

    // Pictures: decodes a BMP, GIF, JPEG or PNG file held in memory. Returns
    // an id and the size, or -1 when the bytes are no picture the host can
    // read (or larger than maxPixels).
    virtual int DecodePicture(const uint8_t* data, size_t size, int& width, int& height) = 0;
    virtual void FreePictures() {}

    // Window services; a headless host ignores them.
    virtual void Invalidate() {}
    virtual void SetCursor(THtCursor) {}
    virtual void ScrollBarChanged(int /*position*/, int /*range*/, int /*page*/) {}
    // The horizontal bar: shown only while range is more than page.
    virtual void HScrollBarChanged(int /*position*/, int /*range*/, int /*page*/) {}
    virtual bool SetClipboardText(const std::string& /*text*/) { return false; }

    // Draws the ellipse inscribed in r in colour: filled, or only its
    // outline, one pixel wide inside r. By default as rows of FillRect.
    virtual void DrawEllipse(const THtRect& r, THtColor colour, bool filled);

    // Drawing between BeginClip and EndClip leaves everything outside r as
    // it is; clips do not nest. False, and nothing clipped (EndClip is then
    // not called), when the host cannot clip, as by default.
    virtual bool BeginClip(const THtRect& /*r*/) { return false; }
    virtual void EndClip() {}
    // See THtTargetState; by default always the same.
    virtual THtTargetState TargetState() const { return {}; }
};

// Cap on decoded picture sizes, in pixels per side and in total.
constexpr int htMaxPictureSide = 16384;
constexpr int64_t htMaxPicturePixels = 32ll * 1024 * 1024;
