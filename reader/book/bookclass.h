// TBook: the one loaded book. Holds the header, the pages and the stream
// they are read from, and the current page index with its spread rules.
//
// Only the current page and the one after it may hold lines: a page is
// decompressed when CurrentPage or FacingPage returns it and dropped when
// GoToPage leaves it. Forward and backward steps compare with
// FirstSpreadPage differently (forward pairs from FirstSpreadPage itself,
// backward only from pages after it); that asymmetry is intended.
//
// reader/book uses reader/pixels (the book's pictures) and base/ only; it
// cannot draw, and measures text through the ItemMeasurer of paraclasses.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/MyClasses.h"
#include "reader/book/paraclasses.h"

constexpr int32_t BookHeaderSize = 1595;

using TNotify = std::function<void()>;

class TBook {
  public:
    TBook() = default;
    TBook(const TBook&) = delete;
    TBook& operator=(const TBook&) = delete;

    // Fills the named fields from Header (byte for byte as stored).
    void ParseHeader();

    // Empties Images and cuts Styles back to the built-ins (and empties
    // Anchors); called before a book is read.
    static void ClearBook();

    int32_t ColumnWidth() const; // BookWidth - LeftMargin - RightMargin
    bool IsTwoPage() const;      // 2 * ColumnWidth < BookWidth
    bool InSpreadZone() const { return PageIndex >= FirstSpreadPage; }
    // I when I and FirstSpreadPage have the same parity, else I - 1.
    int32_t SpreadStart(int32_t I) const;
    // Pages[PageIndex], its lines loaded first when Unloaded. A book
    // without pages gives an empty page. A page whose block cannot be read
    // comes back without lines, and PageError says why. When memory runs
    // out it throws std::bad_alloc and the page stays Unloaded.
    TPage& CurrentPage();
    // Pages[PageIndex + 1] (loaded as CurrentPage), or nullptr on the last
    // page.
    TPage* FacingPage();
    // A copy of page I with its lines, for a reader that keeps pages beside
    // the book's own (the window keeps those of the spreads it composed):
    // the book's page is copied when it has lines, else read from Source;
    // the book's pages stay as they are. A block that cannot be read gives
    // a page without lines, and Error (else "") and PageError say why.
    // Throws std::bad_alloc when memory runs out. I must be a page index.
    std::unique_ptr<TPage> ReadPage(int32_t I, std::string& Error);
    // Clamps I < 0 to 0; I past the last page raises OnEnd and stays; the
    // same page raises nothing; otherwise unloads the current page and the
    // one after it, moves and raises OnPageChange. Never loads a page.
    void GoToPage(int32_t I);
    void NextPage();
    void PrevPage();
    // Where NextPage and PrevPage go from page I (before GoToPage clamps
    // or ends): I + 2 in the spreads of a two-page book, else I + 1; back
    // by two only from pages after FirstSpreadPage.
    int32_t PageAfter(int32_t I) const;
    int32_t PageBefore(int32_t I) const;
    int32_t PageCount() const { return int32_t(Pages.size()); }

    // Header, as read.
    std::array<uint8_t, BookHeaderSize> Header{};
    std::string Title, Author, Publisher, Edition;
    int32_t BookWidth = 0;
    int32_t BookHeight = 0;
    int32_t LeftMargin = 0;
    int32_t TopMargin = 0;
    int32_t RightMargin = 0;
    int32_t BottomMargin = 0;
    int32_t BackgroundImage = -1; // image index, -1 plain white
    int32_t DigitImages = 0;      // image index of the digit 0; 1..9 follow
    uint8_t GlyphBlend = 0;
    uint32_t GlyphKeyColour = 0; // cell value 0x00RRGGBB, fourth byte 0
    int32_t FirstSpreadPage = 0;
    uint8_t SpineLine = 0;
    int32_t SpineColour = 0; // cell value 0x00RRGGBB

    std::vector<std::unique_ptr<TPage>> Pages;
    std::unique_ptr<TFile> Source;
    int32_t PageIndex = 0;
    TNotify OnPageChange;
    TNotify OnEnd;

    // Message of the last page that could not be read; "" when none.
    std::string PageError;

  private:
    TPage& Loaded(TPage& Page);
    TPage Empty;
};
