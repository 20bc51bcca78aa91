// The book object: header fields, spread rules and lazy page loading.
#include "reader/book/bookclass.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "base/littleendian.h"
#include "reader/book/anchorz.h"
#include "reader/book/bookstyle.h"
#include "reader/book/loading.h"
#include "reader/pixels/imageclass.h"

namespace {

int32_t Int32At(const uint8_t* P) {
    return GetLEInt32(P);
}

// A length byte comes first and up to 255 characters follow, so the longest string exactly fills
// its 0x100-byte header field.
std::string ShortStringAt(const uint8_t* P) {
    return std::string(reinterpret_cast<const char*>(P + 1), P[0]);
}

} // namespace

// The last field starts at 0x637 and takes four bytes, ending at 0x63B, which is BookHeaderSize
// (1595); a field placed further on would read past Header.
void TBook::ParseHeader() {
    const uint8_t* H = Header.data();
    Title = ShortStringAt(H + 0x000);
    Author = ShortStringAt(H + 0x100);
    Publisher = ShortStringAt(H + 0x200);
    Edition = ShortStringAt(H + 0x300);
    BookWidth = Int32At(H + 0x400);
    BookHeight = Int32At(H + 0x404);
    LeftMargin = Int32At(H + 0x408);
    TopMargin = Int32At(H + 0x40C);
    RightMargin = Int32At(H + 0x410);
    BottomMargin = Int32At(H + 0x414);
    BackgroundImage = Int32At(H + 0x41C);
    DigitImages = Int32At(H + 0x420);
    GlyphBlend = H[0x42C];
    GlyphKeyColour = GetLE24(H + 0x42D);
    FirstSpreadPage = Int32At(H + 0x632);
    SpineLine = H[0x636];
    SpineColour = Int32At(H + 0x637);
}

// The lists are process-wide, so this affects other TBook objects too. LoadBook calls it before
// reading, so that the new book's styles are numbered right behind the built-ins.
void TBook::ClearBook() {
    ClearImages();
    ResetStyles();
    Anchors.clear();
}

int32_t TBook::ColumnWidth() const {
    // The margins come straight from the header and may be negative or huge, so the subtraction
    // runs in 64 bits before it is clamped.
    const int64_t W = int64_t(BookWidth) - LeftMargin - RightMargin;
    return int32_t(std::clamp<int64_t>(W, INT32_MIN, INT32_MAX));
}

bool TBook::IsTwoPage() const {
    // A width of 800 with margins 450 and 50 leaves a column of 300; 600 < 800, so the book is
    // two-page.
    return 2 * int64_t(ColumnWidth()) < BookWidth;
}

// With FirstSpreadPage 3, page 6 gives 5 and page 5 gives 5.
int32_t TBook::SpreadStart(int32_t I) const {
    // Parity of a negative number: compare the low bits.
    return ((uint32_t(I) ^ uint32_t(FirstSpreadPage)) & 1) == 0 ? I : SatSub(I, 1);
}

TPage& TBook::Loaded(TPage& Page) {
    if (!Page.Unloaded) return Page;
    try {
        if (!Source) throw EBookError("page has no book to be read from");
        LoadPageLines(Page, *Source);
    } catch (const EBookMemory&) {
        // Not the page's fault: it stays Unloaded, and the reader says so.
        Page.Unloaded = true;
        throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is also a std::exception, so it must be caught before the general
        // handler, which would show the page as empty and not retry.
        Page.Lines.clear();
        Page.Unloaded = true;
        throw;
    } catch (const std::exception& E) {
        // The page shows empty; it is read again when next visited.
        PageError = E.what();
        Page.Lines.clear();
        // Counting as loaded keeps repeated calls from rereading the bad block while the page is
        // current.
        Page.Unloaded = false;
    }
    return Page;
}

TPage& TBook::CurrentPage() {
    if (PageIndex < 0 || PageIndex >= PageCount()) {
        Empty.Lines.clear();
        return Empty;
    }
    return Loaded(*Pages[size_t(PageIndex)]);
}

TPage* TBook::FacingPage() {
    // PageCount is signed, so an empty book compares with -1 and returns here.
    if (PageIndex < 0 || PageIndex >= PageCount() - 1) return nullptr;
    return &Loaded(*Pages[size_t(PageIndex) + 1]);
}

void TBook::GoToPage(int32_t I) {
    if (Pages.empty()) return;
    if (I < 0) I = 0;
    if (I > PageCount() - 1) {
        if (OnEnd) OnEnd();
        return;
    }
    if (PageIndex > PageCount() - 1 || PageIndex < 0) PageIndex = 0;
    if (I == PageIndex) return;
    // Both pages are dropped while PageIndex is still the old one. Going from 4 to 5 drops 5 as
    // well, and it is decompressed again when next asked for.
    Pages[size_t(PageIndex)]->UnloadPage();
    if (PageIndex + 1 < PageCount()) Pages[size_t(PageIndex) + 1]->UnloadPage();
    PageIndex = I;
    if (OnPageChange) OnPageChange();
}

// With FirstSpreadPage 1 in a two-page book, 0 goes to 1 and 1 goes to 3; PageBefore takes 3 back
// to 1 and 1 back to 0.
int32_t TBook::PageAfter(int32_t I) const {
    const int32_t Step = IsTwoPage() && I >= FirstSpreadPage ? 2 : 1;
    return SatAdd(I, Step);
}

int32_t TBook::PageBefore(int32_t I) const {
    const int32_t Step = IsTwoPage() && FirstSpreadPage < I ? 2 : 1;
    return SatSub(I, Step);
}

void TBook::NextPage() {
    GoToPage(PageAfter(PageIndex));
}

void TBook::PrevPage() {
    GoToPage(PageBefore(PageIndex));
}

std::unique_ptr<TPage> TBook::ReadPage(int32_t I, std::string& Error) {
    Error.clear();
    const TPage& Own = *Pages[size_t(I)];
    auto Page = std::make_unique<TPage>();
    Page->Offset = Own.Offset;
    if (!Own.Unloaded) {
        Page->Lines.reserve(Own.Lines.size());
        // The lines are copied, not shared, so the copy outlives an UnloadPage of the book's own
        // page.
        for (const auto& Line : Own.Lines)
            Page->Lines.push_back(std::make_unique<TLine>(*Line));
        return Page;
    }
    Page->Unloaded = true;
    try {
        if (!Source) throw EBookError("page has no book to be read from");
        LoadPageLines(*Page, *Source);
    } catch (const EBookMemory&) {
        throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& E) {
        Error = E.what();
        PageError = Error;
        Page->Lines.clear();
    }
    Page->Unloaded = false;
    return Page;
}
