// A deterministic host for tests and fuzzing: fixed advances, drawing into
// a 32-bit buffer (with a clip), BMP pictures decoded in memory, and a
// record of what the engine asked of the window (cursor, clipboard,
// repaints, scroll bar). Its target state changes when the buffer is
// remade or the pictures are freed.
//
// Every byte advances SizePx/2 pixels (one more when bold); the ascent is
// 4/5 of the size and the descent the rest. A drawn glyph is a solid block
// from the baseline up to the ascent, one pixel narrower than its advance,
// so text shows in pixel checks as runs of blocks.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "htmlview/host.h"

class THtTestHost : public THtHost {
  public:
    THtTestHost(int width = 0, int height = 0) { Resize(width, height); }
    void Resize(int width, int height);

    int Font(const THtFontSpec& spec) override;
    THtFontMetrics Metrics(int font) override;
    int TextWidth(int font, std::string_view text) override;
    void FillRect(const THtRect& r, THtColor colour) override;
    void DrawText(int font, int x, int baselineY, std::string_view text, THtColor colour) override;
    void DrawPicture(int picture, const THtRect& r) override;
    void DrawPictureClipped(int picture, const THtRect& r, const THtRect& clip) override;
    int DecodePicture(const uint8_t* data, size_t size, int& width, int& height) override;
    void FreePictures() override {
        pictures_.clear();
        ++generation_; // the ids are given out again
    }
    void Invalidate() override { ++Invalidations; }
    void SetCursor(THtCursor c) override { Cursor = c; }
    void ScrollBarChanged(int position, int range, int page) override {
        ScrollPosition = position, ScrollRange = range, ScrollPage = page;
    }
    void HScrollBarChanged(int position, int range, int page) override {
        HScrollPosition = position, HScrollRange = range, HScrollPage = page;
    }
    bool SetClipboardText(const std::string& text) override {
        Clipboard = text;
        return true;
    }

    // The buffer, rows top-down, colours as drawn (0x00BBGGRR).
    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t Pixel(int x, int y) const;
    const std::vector<THtFontSpec>& Fonts() const { return fonts_; }
    // Writes the buffer as a 24-bit BMP file (for a person to look at).
    bool SaveBmp(const std::string& path) const;

    struct TextCall {
        int Font, X, Baseline;
        std::string Text;
        THtColor Colour;
    };
    std::vector<TextCall> Texts; // every DrawText, in order
    std::vector<size_t> Decoded; // byte counts handed to DecodePicture
    int Invalidations = 0;
    THtCursor Cursor = hcArrow;
    int ScrollPosition = 0, ScrollRange = 0, ScrollPage = 0;
    int HScrollPosition = 0, HScrollRange = 0, HScrollPage = 0;
    std::string Clipboard;

    // Drawn through THtHost's rows of FillRect, and recorded.
    void DrawEllipse(const THtRect& r, THtColor colour, bool filled) override;
    // Fills and pictures (text and ellipses are fills) stay within the clip.
    bool BeginClip(const THtRect& r) override {
        clip_ = r;
        clipped_ = true;
        return true;
    }
    void EndClip() override { clipped_ = false; }
    THtTargetState TargetState() const override { return {this, generation_}; }
    struct EllipseCall {
        THtRect Box;
        THtColor Colour;
        bool Filled;
    };
    std::vector<EllipseCall> Ellipses; // every DrawEllipse, in order

  private:
    struct Pic {
        int W, H;
        std::vector<uint32_t> Pixels; // top-down
    };
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> buf_;
    std::vector<THtFontSpec> fonts_;
    std::unordered_map<std::string, int> fontIds_; // a font's key -> its index in fonts_
    std::vector<Pic> pictures_;
    uint64_t generation_ = 0;
    THtRect clip_;
    bool clipped_ = false;
};

// Makes an uncompressed 24-bit BMP file of a solid colour (0x00BBGGRR),
// for tests.
std::vector<uint8_t> MakeTestBmp(int width, int height, THtColor colour);
