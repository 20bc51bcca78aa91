// spreads: a page or spread composed the way the window shows it, and the
// neighbouring spreads composed ahead of a turn.
#include "reader/app/spreads.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "reader/app/ReaderClass.h"
#include "reader/book/bookclass.h"
#include "reader/imaging/drawing.h"
#include "reader/pixels/xif3.h"

namespace pagorix {

namespace {

// PageSurface for the span of a scope, put back afterwards.
class TPageSurfaceScope {
  public:
    explicit TPageSurfaceScope(TSurface& Surface) : Saved(PageSurface) { PageSurface = &Surface; }
    ~TPageSurfaceScope() { PageSurface = Saved; }
    TPageSurfaceScope(const TPageSurfaceScope&) = delete;
    TPageSurfaceScope& operator=(const TPageSurfaceScope&) = delete;

  private:
    TSurface* Saved;
};

// Page I read for the picture and kept in Pages.
TPage& ReadFor(TBook& Book, std::int32_t I, TSpreadPages& Pages) {
    std::string Error;
    // Pages owns the page through a pointer, so the reference returned below stays good when the
    // vector grows for the facing page.
    Pages.Pages.push_back(Book.ReadPage(I, Error));
    if (!Error.empty() && Pages.DamagedPage < 0) {
        Pages.DamagedPage = I;
        Pages.Damage = std::move(Error);
    }
    return *Pages.Pages.back();
}

} // namespace

std::int32_t ShownWidth(const TBook& Book, std::int32_t Page) {
    if (!Book.IsTwoPage()) return Book.BookWidth;
    return Page >= Book.FirstSpreadPage ? Book.BookWidth : Book.BookWidth / 2;
}

void DrawSpreadFrame(const TBook& Book, std::int32_t Page, TSurface& Target) {
    const std::int32_t R = std::int32_t(Target.Width) - 1;
    const std::int32_t B = std::int32_t(Target.Height) - 1;
    // At a width of 800, R is 799 and the spine takes columns 399 and 400, the two that meet at
    // the middle. The outline comes afterwards and so covers the spine's ends.
    if (Book.IsTwoPage() && Book.SpineLine != 0 && Page >= Book.FirstSpreadPage)
        Target.FrameRect(R / 2, 0, R / 2 + 1, B, TCell(Book.SpineColour));
    Target.FrameRect(0, 0, R, B, 0);
}

void DrawSpreadNumbers(const TBook& Book, std::int32_t Page, std::int32_t ViewWidth) {
    if (Page < 2) return;
    const std::int32_t Top = Book.BookHeight - Book.BottomMargin / 2;
    if (Book.IsTwoPage()) {
        const std::int32_t Half = Book.BookWidth / 2;
        auto Left = NumberLine(Page, Book.DigitImages);
        std::int32_t Y = Top;
        DrawLine(0, *Left, Y, Half);
        auto Right = NumberLine(Page + 1, Book.DigitImages);
        Y = Top;
        // The right half takes the odd column: a book 801 wide has halves of 400 and 401.
        DrawLine(Half, *Right, Y, Book.BookWidth - Half);
    } else {
        auto Line = NumberLine(Page, Book.DigitImages);
        std::int32_t Y = Top;
        DrawLine(0, *Line, Y, ViewWidth);
    }
}

void ComposeSpread(TBook& Book, std::int32_t Page, TXif& Background, TSurface& Target,
                   TSpreadPages& Pages) {
    TPageSurfaceScope Scope(Target);
    // This frees the pages of the picture Target held before, so its link map may point at freed
    // items until it is cleared below. The catch clears it too, in case copying the background
    // fails first.
    Pages.Pages.clear();
    Pages.DamagedPage = -1;
    Pages.Damage.clear();
    try {
        Background.CopyTo(Target, 0, 0);
        DrawSpreadFrame(Book, Page, Target);
        if (Target.LinkMap) Target.LinkMap->Clear(nullptr);
        if (Page >= 0 && Page < Book.PageCount()) {
            DrawPage(Book.LeftMargin, Book.TopMargin, ReadFor(Book, Page, Pages),
                     Book.ColumnWidth(), 0);
            // The right column is placed from the far edge, so its outer margin equals LeftMargin:
            // with a width of 800, a column of 340 and a margin of 20 it starts at 440.
            if (Book.IsTwoPage() && Page >= Book.FirstSpreadPage && Page + 1 < Book.PageCount())
                DrawPage(Book.BookWidth - Book.ColumnWidth() - Book.LeftMargin, Book.TopMargin,
                         ReadFor(Book, Page + 1, Pages), Book.ColumnWidth(), 0);
        }
        DrawSpreadNumbers(Book, Page, std::int32_t(Target.Width));
    } catch (...) {
        // The map may point into pages that go with the failure.
        if (Target.LinkMap) Target.LinkMap->Clear(nullptr);
        throw;
    }
}

void TSpreadsAhead::Wanted(const TBook& Book, std::int32_t Shown, std::int32_t Heading,
                           std::int32_t Width, std::int32_t (&Pages)[2]) {
    // Where a turn goes, as GoToPage takes it: below 0 is page 0.
    std::int32_t Next = Book.PageAfter(Shown), Prev = std::max(Book.PageBefore(Shown), 0);
    if (Next >= Book.PageCount() || ShownWidth(Book, Next) != Width) Next = -1;
    // On page 0 the clamp above makes Prev equal to Shown, and this test drops it, so the shown
    // page is not composed as its own neighbour.
    if (Prev == Shown || Prev >= Book.PageCount() || ShownWidth(Book, Prev) != Width) Prev = -1;
    Pages[0] = Heading >= 0 ? Next : Prev;
    Pages[1] = Heading >= 0 ? Prev : Next;
}

std::unique_ptr<TComposedSpread> TSpreadsAhead::Take(std::int32_t Page, std::int32_t Width) {
    for (auto It = Spreads.begin(); It != Spreads.end(); ++It)
        if ((*It)->Page == Page && std::int32_t((*It)->Surface->Width) == Width) {
            // The spread is moved out before the erase, which then destroys an empty pointer and
            // not the picture.
            std::unique_ptr<TComposedSpread> Found = std::move(*It);
            Spreads.erase(It);
            return Found;
        }
    return nullptr;
}

void TSpreadsAhead::Keep(std::unique_ptr<TComposedSpread> Spread, const TBook& Book,
                         std::int32_t Shown, std::int32_t Heading, std::int32_t Width) {
    if (!Spread || Spread->Page < 0) return;
    try {
        Spreads.push_back(std::move(Spread));
    } catch (const std::bad_alloc&) {
        return; // it is composed again when wanted
    }
    // The spread just added is judged like the others, so one that is no neighbour of Shown leaves
    // the list at once and may become Spare.
    Prune(Book, Shown, Heading, Width);
}

void TSpreadsAhead::Prune(const TBook& Book, std::int32_t Shown, std::int32_t Heading,
                          std::int32_t Width) {
    std::int32_t Want[2];
    Wanted(Book, Shown, Heading, Width, Want);
    for (auto It = Spreads.begin(); It != Spreads.end();) {
        const TComposedSpread& S = **It;
        if (std::int32_t(S.Surface->Width) == Width && (S.Page == Want[0] || S.Page == Want[1])) {
            ++It;
            continue;
        }
        // Its images serve the next composition; its pages go with them.
        if (!Spare || std::int32_t(S.Surface->Width) == Width) Spare = std::move(*It);
        It = Spreads.erase(It);
    }
}

bool TSpreadsAhead::ComposeOne(TBook& Book, std::int32_t Shown, std::int32_t Heading,
                               std::int32_t Width, TXif& Background) {
    // The product is taken in 64 bits so that large sides cannot overflow. 2048 x 2048 still
    // passes; 2100 x 2000 is 4,200,000 cells, above the limit of 4,194,304, and is refused.
    if (Stopped || std::int64_t(Width) * Book.BookHeight > MaxCells) return false;
    Prune(Book, Shown, Heading, Width);
    std::int32_t Want[2];
    Wanted(Book, Shown, Heading, Width, Want);
    for (std::int32_t Page : Want) {
        if (Page < 0) continue;
        bool Have = false;
        // Comparing the page is enough, because Prune has just removed the spreads of other
        // widths.
        for (const auto& S : Spreads)
            Have = Have || S->Page == Page;
        if (Have) continue;
        try {
            std::unique_ptr<TComposedSpread> S;
            if (Spare && std::int32_t(Spare->Surface->Width) == Width &&
                std::int32_t(Spare->Surface->Height) == Book.BookHeight)
                S = std::move(Spare);
            // A spare of the wrong size is freed before new images are allocated, which keeps the
            // peak memory down. If it was taken over above, this does nothing.
            Spare.reset();
            if (!S) {
                S = std::make_unique<TComposedSpread>();
                S->Surface = std::make_unique<TSurface>(std::uint32_t(Width),
                                                        std::uint32_t(Book.BookHeight));
                S->Surface->GlyphBlend = Book.GlyphBlend;
                S->Surface->GlyphKeyColour = Book.GlyphKeyColour & 0x00FFFFFF;
                // The surface holds a plain pointer to the map and the spread owns both, so they
                // must stay together whenever spreads are exchanged.
                S->LinkMap = std::make_unique<T2D>(Width, Book.BookHeight);
                S->Surface->LinkMap = S->LinkMap.get();
            }
            if (!S->Composite)
                S->Composite = std::make_unique<TXif>(std::uint32_t(Width),
                                                      std::uint32_t(Book.BookHeight), true);
            // A reused spread still carries its old page number and clean flag. Both are withdrawn
            // while the picture is being redrawn and set again once surface and composite match.
            S->Page = -1;
            S->CompositeClean = false;
            ComposeSpread(Book, Page, Background, *S->Surface, S->Shown);
            // The window's image too: the turn then only puts it up.
            S->Surface->CopyTo(*S->Composite, 0, 0);
            S->CompositeClean = true;
            S->Page = Page;
            Spreads.push_back(std::move(S));
        } catch (const std::exception&) {
            // Composing ahead only saves time: without memory for it, the
            // turns compose as jumps do.
            Spreads.clear();
            Spare.reset();
            Stopped = true;
            return false;
        }
        // One spread is composed per call, so the caller can attend to input in between. With both
        // neighbours missing, two calls return true and the third returns false.
        return true;
    }
    return false;
}

// Call this when the kept pictures no longer match the book, for Take compares just page and
// width. Clearing Stopped lets composing resume after a failure.
void TSpreadsAhead::Reset() {
    Spreads.clear();
    Spare.reset();
    Stopped = false;
}

} // namespace pagorix
