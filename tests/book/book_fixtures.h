// Test helpers for the book tests: a small but complete book made by the
// writer, streams over byte vectors, and a text device with fixed advances
// that counts its calls (to see width caching and font changes).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/MyClasses.h"
#include "reader/book/bookclass.h"
#include "reader/book/loading.h"
#include "reader/imaging/surfaces.h"
#include "tools/bookwriter/bookwriter.h"

namespace bookfix {

inline std::unique_ptr<TFile> Source(const std::vector<uint8_t>& Bytes) {
    auto F = std::make_unique<TMemFile>();
    F->Data = Bytes;
    return F;
}

// A stream over Bytes in place, as over a mapped resource; Bytes must
// outlive it.
inline std::unique_ptr<TFile> Mapped(const std::vector<uint8_t>& Bytes) {
    return std::make_unique<TPtrFile>(static_cast<const void*>(Bytes.data()),
                                      int32_t(Bytes.size()));
}

// Both kinds of source the loader meets.
using TSourceMaker = std::unique_ptr<TFile> (*)(const std::vector<uint8_t>&);
inline const TSourceMaker SourceKinds[] = {Source, Mapped};

// A line of Count items of Style with codes From, From + 1, ...
inline TBookLine Line(int32_t Height, std::vector<TBookItem> Items, uint8_t Align = 0) {
    TBookLine L;
    L.Width = int32_t(Items.size()) * 7;
    L.Height = Height;
    L.Ascent = Height * 3 / 4;
    L.Descent = Height - L.Ascent;
    L.LeftIndent = 3;
    L.RightIndent = 5;
    L.Align = Align;
    L.Items = std::move(Items);
    return L;
}

// Pages whose first line's first item code is the page number, so a test
// can tell which page's lines it holds.
struct TSample {
    TBookWriter Writer;
    int32_t TextStyle = -1;
    int32_t LinkStyle = -1;
};

inline TSample SampleBook(int32_t PageCount = 4) {
    TSample S;
    TBookWriter& W = S.Writer;
    W.Title = "Sample";
    W.Author = "A. Writer";
    W.Publisher = "House";
    W.Edition = "1st";
    W.BookWidth = 600;
    W.BookHeight = 400;
    W.LeftMargin = 20;
    W.TopMargin = 30;
    W.RightMargin = 310;
    W.BottomMargin = 25;
    W.BackgroundImage = -1;
    W.DigitImages = 1;
    W.GlyphBlend = 64;
    W.GlyphKeyColour = 0x00FFFFFF;
    W.FirstSpreadPage = 1;
    W.SpineLine = 1;
    W.SpineColour = 0x00102030;
    W.AddImage({4, 1, 2, 1, {0x00FF0000, 0x000000FF}});
    for (int D = 0; D < 10; ++D)
        W.AddImage({5, 0, 1, 2, {uint32_t(D), 0x00FFFFFF}});
    W.AddAnchor("start", 0);
    W.AddAnchor("", PageCount - 1);
    TBookStyle Text;
    Text.FontName = "Serif";
    Text.Size = 12;
    Text.Kind = 1;
    S.TextStyle = W.AddStyle(Text);
    TBookStyle Link;
    Link.Kind = 2;
    Link.LinkText = "#start";
    S.LinkStyle = W.AddStyle(Link);
    for (int32_t P = 0; P < PageCount; ++P) {
        TBookPage Page;
        Page.Reserved = uint8_t(P % 2 ? 0xA5 : 0);
        Page.Lines.push_back(Line(
            20, {{uint16_t(P), 0}, {'H', uint16_t(S.TextStyle)}, {'i', uint16_t(S.TextStyle)}}));
        Page.Lines.push_back(Line(18, {{0, uint16_t(S.LinkStyle)}, {1, 4}}, 2));
        W.AddPage(Page);
    }
    return S;
}

// Fixed advances per character (Advance[c], else 10), height 14, ascent
// 11; counts font selections and measurements.
class TCountingText : public TTextDevice {
  public:
    void SelectFont(const TLogFont& Font, uint32_t) override {
        ++Selects;
        Height = Font.lfHeight < 0 ? -Font.lfHeight : 14;
    }
    void ReleaseFont() override {}
    TTextExtent MeasureText(const std::string& S) override {
        ++Measures;
        TTextExtent E;
        for (unsigned char C : S)
            E.cx += Advance.count(C) ? Advance[C] : 10;
        E.cy = Height;
        return E;
    }
    int32_t TextAscent() override { return Height * 3 / 4; }
    void DrawText(const std::string&, int32_t, int32_t) override {}

    std::map<unsigned char, int32_t> Advance{{' ', 4}, {'0', 6}, {'i', 3}, {'W', 15}};
    int32_t Height = 14;
    int Selects = 0;
    int Measures = 0;
};

// PageSurface for the length of a test, with a counting text device.
class TSurfaceScope {
  public:
    TSurfaceScope() : Surface(64, 32) {
        auto D = std::make_unique<TCountingText>();
        Text = D.get();
        Surface.SetTextDevice(std::move(D));
        Saved = PageSurface;
        PageSurface = &Surface;
    }
    ~TSurfaceScope() { PageSurface = Saved; }
    TSurface Surface;
    TCountingText* Text;

  private:
    TSurface* Saved;
};

} // namespace bookfix
