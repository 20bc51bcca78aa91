// TSurface: a view that styled text can be drawn into, plus the state the
// page painter needs (selected style, glyph blend and key, link map).
//
// Text goes through a small text device: in the win32 build the default
// device is GDI on the surface's memory DC; natively (and in tests that want
// exact, font-independent positions) it is TFixedText, a deterministic
// stand-in with fixed advances that draws each glyph as a box of its text
// colour. Everything else about a surface — which style is selected, when a
// font change is skipped, the LOGFONT it asks for — is the same code in both.
//
// Measuring is the page painter's most frequent request (a width, a height
// and an ascent for every character of a page, again whenever a page is
// read anew), so a device keeps what it measured per font (TFontMetrics),
// and a style chosen only for measuring (ChooseStyle) reaches the device
// when something is measured that its font's record does not know yet, or
// when text is drawn. Measuring a page the second time asks nothing of the
// system.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "reader/pixels/xif3.h"

// <windows.h> maps DrawText to DrawTextA/W; our operation keeps its name.
// Files that need both include <windows.h> first.
#ifdef DrawText
#undef DrawText
#endif

class T2D;
class TStyleFont;
#ifdef _WIN32
struct tagLOGFONTA;
struct HFONT__;
using TFontHandle = HFONT__*;
#else
using TFontHandle = void*;
#endif

// The 60-byte LOGFONTA layout, so that portable code can build and test the
// font description that GDI gets byte for byte.
struct TLogFont {
    int32_t lfHeight;
    int32_t lfWidth;
    int32_t lfEscapement;
    int32_t lfOrientation;
    int32_t lfWeight;
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    char lfFaceName[32];
};
static_assert(sizeof(TLogFont) == 60, "LOGFONTA is 60 bytes");

// Longest face name a font description holds; longer names are cut.
constexpr size_t MaxFaceName = 31;

// Character height for a point size at 96 pixels per inch, negative (a
// character height, not a cell height): (-Size * 96) / 72, truncating toward
// zero; 10 points give -13. Saturates instead of overflowing.
int32_t FontHeightForPoints(int32_t Size);

struct TTextExtent {
    int32_t cx = 0;
    int32_t cy = 0;
};

// What a device measured of one font, kept for the program's life: its
// ascent, the extent of each single character and of a few short texts
// (the "0000" of anchor page numbers). Metrics depend on the font and the
// kind of device only, so one record serves every surface of that kind.
struct TFontMetrics {
    bool AscentKnown = false;
    int32_t Ascent = 0;
    std::bitset<256> CharKnown;
    std::array<TTextExtent, 256> Chars{};
    std::unordered_map<std::string, TTextExtent> Texts; // short texts only
    static constexpr size_t MaxText = 8, MaxTexts = 64;
};

// A font description as a key (MakeLogFont zeroes every byte it does not
// set, so equal fonts have equal bytes).
struct TFontKey {
    explicit TFontKey(const TLogFont& Font) { std::memcpy(Bytes, &Font, sizeof Bytes); }
    bool operator==(const TFontKey& Other) const {
        return std::memcmp(Bytes, Other.Bytes, sizeof Bytes) == 0;
    }
    uint8_t Bytes[sizeof(TLogFont)];
};
struct TFontKeyHash {
    size_t operator()(const TFontKey& Key) const;
};

// The device a surface writes text through. Colour is a COLORREF
// (0x00BBGGRR).
class TTextDevice {
  public:
    virtual ~TTextDevice() = default;
    // Creates the font of Font, makes it and Colour current.
    virtual void SelectFont(const TLogFont& Font, uint32_t Colour) = 0;
    // Puts back the font the device had before the first SelectFont and
    // frees the created one; nothing when none was selected.
    virtual void ReleaseFont() = 0;
    // ReleaseFont, then SelectFont: one font for another. A device may do
    // it without putting the first font back in between.
    virtual void SwitchFont(const TLogFont& Font, uint32_t Colour) {
        ReleaseFont();
        SelectFont(Font, Colour);
    }
    virtual TTextExtent MeasureText(const std::string& S) = 0;
    virtual int32_t TextAscent() = 0;
    // Writes S with its text cell's top-left at (X, Y); no background.
    virtual void DrawText(const std::string& S, int32_t X, int32_t Y) = 0;
    // Completes text output still pending, so the cells can be read or
    // written directly (GDI batches output into a DIB section).
    virtual void Flush() {}
    // While batching is on, a device may hold single characters written on
    // one baseline and put them out together (exactly where they were
    // asked for) at the next Flush, font change or other text. Off: every
    // DrawText is output at once. Turning it off flushes.
    virtual void SetBatching(bool On) {
        if (!On) Flush();
    }
    // The record in which this device keeps Font's metrics, made on first
    // use; nullptr when it keeps none (every measure then asks it). The
    // surface reads and fills it.
    virtual TFontMetrics* Metrics(const TLogFont& Font) {
        (void)Font;
        return nullptr;
    }
};

class TSurface;

// Deterministic text: a font of character height h (|lfHeight|, 16 when 0)
// gives every character the advance (h + c % 3) / 2 + bold, where c is the
// byte value and bold is 1 for weights above 400; height h and ascent
// h * 3 / 4. DrawText fills, for each character other than a space, the
// cells [x, x + advance - 1) x [y, y + h) of the surface with the text
// colour, clipped to the surface.
class TFixedText : public TTextDevice {
  public:
    explicit TFixedText(TSurface& Target) : Target(Target) {}
    void SelectFont(const TLogFont& Font, uint32_t Colour) override;
    void ReleaseFont() override;
    TTextExtent MeasureText(const std::string& S) override;
    int32_t TextAscent() override;
    void DrawText(const std::string& S, int32_t X, int32_t Y) override;
    // Its metrics follow from the font alone: one record per font for all.
    TFontMetrics* Metrics(const TLogFont& Font) override;

    static int32_t Advance(uint8_t C, int32_t H, bool Bold) {
        return (H + C % 3) / 2 + (Bold ? 1 : 0);
    }

  private:
    int32_t CharHeight() const;
    TSurface& Target;
    TLogFont Font{};
    uint32_t Colour = 0;
    bool Selected = false;
};

class TSurface : public TXif {
  public:
    // A DIB view (a memory view natively) with no style selected, blend
    // 255, key 0x00FFFFFF, no link map, transparent text background, and
    // the default text device.
    TSurface(uint32_t Width, uint32_t Height);
    ~TSurface() override;

    // Makes the font and colour of style Index current. Does nothing when
    // Index is the selected style or the style is not a text style (kind
    // 1); a style index outside the style list counts as not text.
    void SelectStyle(int32_t Index);
    // Chooses style Index for what is measured or drawn next, as
    // SelectStyle does, but tells the device only when it must: when a
    // measure is not in the font's record yet, or text is drawn. Measured
    // results are the same as after SelectStyle. The book's items are
    // measured this way.
    void ChooseStyle(int32_t Index);
    // Gives the device its original font back; StyleIndex becomes -1 and no
    // style is chosen.
    void ReleaseFont();
    // Zeroes LogFont and fills it from Font (face cut to MaxFaceName).
    static void MakeLogFont(TLogFont& LogFont, const TStyleFont& Font);
#ifdef _WIN32
    // The same into the system's own LOGFONTA.
    static void MakeLogFont(tagLOGFONTA& LogFont, const TStyleFont& Font);
#endif

    // Extent of S in the chosen (or selected) font; known extents come
    // from the font's record, others from the device and are kept.
    TTextExtent MeasureText(const std::string& S);
    void MeasureText(const std::string& S, TTextExtent& Size) {
        Size = MeasureText(S);
    }
    int32_t TextWidth(const std::string& S) {
        return MeasureText(S).cx;
    }
    int32_t TextHeight(const std::string& S) {
        return MeasureText(S).cy;
    }
    int32_t TextAscent();
    // Writes S at (X, Y) (top-left of its text cell); nothing for "".
    void DrawText(const std::string& S, int32_t X, int32_t Y);
    // Several lines split at carriage returns (line feeds dropped), each
    // below the last by its text height; an empty line is drawn as " ".
    void DrawLines(std::string S, int32_t X, int32_t Y);
    // Call before touching the cells directly after text output.
    void FlushText() {
        Text->Flush();
    }
    // Nested batching scopes (see TTextDevice::SetBatching); the painter
    // batches while it draws lines and flushes before every picture.
    void BeginTextBatch() {
        if (BatchDepth++ == 0) Text->SetBatching(true);
    }
    void EndTextBatch() {
        if (BatchDepth > 0 && --BatchDepth == 0) Text->SetBatching(false);
    }

    // Replaces the text device (releasing the old one's font first).
    void SetTextDevice(std::unique_ptr<TTextDevice> Device);
    TTextDevice& TextDevice() {
        return *Text;
    }

    int32_t StyleIndex = -1;          // the style whose font the device has selected
    TFontHandle FontHandle = nullptr; // none until a text style is selected
    TFontHandle OldFont = nullptr;    // the font the DC had before
    T2D* LinkMap = nullptr;           // not owned
    uint8_t GlyphBlend = 255;
    TCell GlyphKeyColour = 0x00FFFFFF;
    // Fonts selected in and measures asked of the device (drawing is not
    // counted), for tests and benchmarks.
    uint64_t DeviceQueries = 0;

  private:
    // Chosen := Index if it is a text style (false when it is not).
    bool Choose(int32_t Index);
    // The chosen style's font into the device, unless it is there.
    void Realize();

    std::unique_ptr<TTextDevice> Text;
    int BatchDepth = 0;
    int32_t Chosen = -1; // the style text is measured and drawn in; -1 none
    TLogFont ChosenFont{};
    uint32_t ChosenColour = 0;
    TFontMetrics* ChosenMetrics = nullptr; // the device's record of ChosenFont
};

// Text batching for the span of a scope.
class TTextBatch {
  public:
    explicit TTextBatch(TSurface& Surface) : Surface(Surface) { Surface.BeginTextBatch(); }
    ~TTextBatch() { Surface.EndTextBatch(); }
    TTextBatch(const TTextBatch&) = delete;
    TTextBatch& operator=(const TTextBatch&) = delete;

  private:
    TSurface& Surface;
};

// The surface pages are painted into; set by the reader window. The book's
// items are measured in its fonts: assigning a surface here also makes it
// the book's ItemMeasurer (nullptr leaves the book none). Otherwise it
// reads like a TSurface*.
class TPageSurface {
  public:
    TPageSurface& operator=(TSurface* Surface);
    operator TSurface*() const { return Current; }
    TSurface* operator->() const { return Current; }
    TSurface& operator*() const { return *Current; }

  private:
    TSurface* Current = nullptr;
};
extern TPageSurface PageSurface;

// The default text device of a new surface: GDI in the win32 build,
// TFixedText natively.
std::unique_ptr<TTextDevice> NewTextDevice(TSurface& Surface);

// Fills the trapezoid whose top is the point (X0, Y0) and whose bottom row
// Y1 runs from XLeft up to (not including) XRight, edges stepped in double
// precision and rounded half to even. Requires Y1 > Y0 (otherwise nothing
// is drawn). Cells outside the view are left out.
void FillTrapezoid(tview& View, int32_t X0, int32_t Y0, int32_t XLeft, int32_t XRight, int32_t Y1,
                   TCell Value);

// The plain font description SetDCFont asks for: Name (cut to
// MaxFaceName), FontHeightForPoints(Size), weight 400, DEFAULT_CHARSET.
void MakePlainLogFont(TLogFont& LogFont, const std::string& Name, int32_t Size);

#ifdef _WIN32
// Puts a plain font into Dc. Saved is the caller's handle: a nonzero Saved
// is selected back (the font it displaces is deleted); Size 0 stops there;
// otherwise the new font is selected and the displaced one kept in Saved.
// Colour is not used.
void SetDCFont(void* Dc, TFontHandle& Saved, const std::string& Name, int32_t Size,
               uint32_t Colour);
// The same for a caller that keeps its font as an untyped handle.
void SetDCFont(void* Dc, void*& Saved, const std::string& Name, int32_t Size, uint32_t Colour);
#endif
