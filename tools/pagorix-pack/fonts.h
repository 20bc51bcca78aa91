// Fonts for the typesetter: the metrics interface the layout works
// through, and FreeType faces that give metrics and anti-aliased glyphs.
//
// Sizes follow the reader's own rule: a style of S points asks for a
// character height of (S * 96) / 72 pixels (truncated), the pixel size GDI
// uses for the same style, so that text set here and text the reader's
// system fonts draw agree. Advances are whole pixels (hinted), so the
// positions the typesetter computes are exactly where the pictures land.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class ETypesetError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the layout needs of a font at one size, in whole pixels.
class TFaceMetrics {
  public:
    virtual ~TFaceMetrics() = default;
    virtual int32_t Advance(char32_t C) = 0;
    // Pair adjustment between A and B (negative: closer).
    virtual int32_t Kern(char32_t A, char32_t B) = 0;
    virtual int32_t Ascent() = 0;  // above the baseline
    virtual int32_t Descent() = 0; // below it, positive
    virtual bool HasGlyph(char32_t C) = 0;
};

// Deterministic metrics for tests: every character Width pixels wide
// (Widths overrides single characters), no kerning.
class TFixedMetrics : public TFaceMetrics {
  public:
    TFixedMetrics(int32_t Width, int32_t Ascent, int32_t Descent)
        : Width(Width), Up(Ascent), Down(Descent) {}
    int32_t Advance(char32_t C) override {
        const auto It = Widths.find(C);
        return It == Widths.end() ? Width : It->second;
    }
    int32_t Kern(char32_t, char32_t) override { return 0; }
    int32_t Ascent() override { return Up; }
    int32_t Descent() override { return Down; }
    bool HasGlyph(char32_t) override { return true; }
    std::map<char32_t, int32_t> Widths;

  private:
    int32_t Width, Up, Down;
};

// Anti-aliased coverage of one glyph: Width x Height bytes (0..255), top
// row first, Left and Top its place relative to the pen on the baseline
// (Top upward, as FreeType gives it).
struct TGlyphBitmap {
    int32_t Width = 0, Height = 0, Left = 0, Top = 0;
    std::vector<uint8_t> Coverage;
};

class TFontLibrary;

// One font file at one pixel size.
class TFace : public TFaceMetrics {
  public:
    ~TFace() override;
    int32_t Advance(char32_t C) override;
    int32_t Kern(char32_t A, char32_t B) override;
    int32_t Ascent() override { return AscentPx; }
    int32_t Descent() override { return DescentPx; }
    bool HasGlyph(char32_t C) override;
    // The glyph as coverage (hinted, anti-aliased).
    TGlyphBitmap Render(char32_t C);
    // Underline position below the baseline and thickness, pixels.
    int32_t UnderlinePosition() const { return UnderlinePos; }
    int32_t UnderlineThickness() const { return UnderlineThick; }
    int32_t PixelSize() const { return Pixels; }
    const std::string& Path() const { return FilePath; }

  private:
    friend class TFontLibrary;
    TFace() = default;
    void* Face = nullptr; // FT_Face
    std::string FilePath;
    int32_t Pixels = 0, AscentPx = 0, DescentPx = 0, UnderlinePos = 1, UnderlineThick = 1;
    std::map<char32_t, int32_t> AdvanceCache;
};

// Font files by face name: the faces of fonts-liberation under their own
// names and the metric-compatible system names (Times New Roman, Arial,
// Courier New), looked for in the folders given, the tool's own "fonts"
// folder, the system's font folders; or a path to a .ttf/.otf file.
class TFontLibrary {
  public:
    TFontLibrary();
    ~TFontLibrary();
    TFontLibrary(const TFontLibrary&) = delete;
    TFontLibrary& operator=(const TFontLibrary&) = delete;

    // Folders searched first (the book's own).
    void AddFolder(const std::string& Folder) { Folders.insert(Folders.begin(), Folder); }
    // The face of Name (bold/italic picked by file) at Pixels; cached.
    // Throws ETypesetError "unknown font" when no file is found.
    TFace& Face(const std::string& Name, bool Bold, bool Italic, int32_t Pixels);
    // The file that Name resolves to, or "" when none.
    std::string FindFile(const std::string& Name, bool Bold, bool Italic) const;

  private:
    void* Library = nullptr; // FT_Library
    std::vector<std::string> Folders;
    std::map<std::string, std::unique_ptr<TFace>> Faces;
};

// Pixel size of a style of Points points (the reader's rule).
int32_t PixelsForPoints(int32_t Points);
