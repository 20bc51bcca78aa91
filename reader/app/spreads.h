// spreads: composing the picture of one page or spread off the screen, as
// the reader window shows it, and keeping the spreads a turn may reach next.
//
// A composed spread owns copies of the pages it was drawn from: its link
// map points at their items, so they live exactly as long as the picture,
// whatever the book loads and unloads meanwhile. That is what lets the
// window compose the neighbouring spreads while it waits for input and
// show one at a turn by exchanging pictures (TSpreadsAhead).
//
// Portable: the window (ReaderClass_win) puts the pictures on the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reader/book/paraclasses.h"
#include "reader/imaging/class2d.h"
#include "reader/imaging/surfaces.h"

class TBook;
class TXif;

namespace pagorix {

// The pages a spread was drawn from, and the first of them whose block
// could not be read.
struct TSpreadPages {
    std::vector<std::unique_ptr<TPage>> Pages;
    std::int32_t DamagedPage = -1; // -1: none
    std::string Damage;            // what the loader said about it
};

// A spread composed off the screen: Surface (its LinkMap set to LinkMap)
// shows page Page (and its facing page in a two-page book's spreads);
// Composite is the window's image of it, a copy of Surface when
// CompositeClean (no control blended in).
struct TComposedSpread {
    std::int32_t Page = -1; // -1: nothing composed
    std::unique_ptr<TSurface> Surface;
    std::unique_ptr<T2D> LinkMap;
    std::unique_ptr<TXif> Composite;
    bool CompositeClean = false;
    TSpreadPages Shown;
};

// The width the window has while page Page is shown: half the book's width
// for a two-page book's pages before its spreads, else the whole width.
std::int32_t ShownWidth(const TBook& Book, std::int32_t Page);

// Composes page Page of Book (with its facing page in the spreads of a
// two-page book) into Target exactly as the reader window shows it:
// Background, the frame and spine, the pages, the page numbers; records the
// links in Target's LinkMap (when it has one). The pages are read for the
// picture (TBook::ReadPage) and returned in Pages; a page that cannot be
// read is drawn empty and named there. Target is the page surface while it
// is drawn (PageSurface is put back afterwards). Throws std::bad_alloc when
// memory runs out; the link map is then cleared.
void ComposeSpread(TBook& Book, std::int32_t Page, TXif& Background, TSurface& Target,
                   TSpreadPages& Pages);
// The spine between facing pages (in a two-page book's spreads, when the
// book has one) and a one-pixel black outline, for page Page.
void DrawSpreadFrame(const TBook& Book, std::int32_t Page, TSurface& Target);
// The page numbers of page Page (none below 2) in Target, which is
// ViewWidth wide: centred lines of digit pictures in the bottom band, one
// per half of a two-page book.
void DrawSpreadNumbers(const TBook& Book, std::int32_t Page, std::int32_t ViewWidth);

// The spreads a turn from the shown page may reach, composed while the
// window waits: the next and the previous (which a held corner or the last
// turn's direction puts first), each at the width it is shown at when that
// is the present width (a turn that changes the width is composed at the
// turn). Spare keeps the images of one spread no longer wanted, for the
// next composition.
class TSpreadsAhead {
  public:
    // The pages wanted around Shown: forward first when Heading >= 0.
    // Pages the book does not have, or shown at another width than Width,
    // are left out (-1).
    static void Wanted(const TBook& Book, std::int32_t Shown, std::int32_t Heading,
                       std::int32_t Width, std::int32_t (&Pages)[2]);

    // Composes one wanted spread that is missing (on Background, which is
    // Width wide) and returns true, or returns false when all are there, or
    // when memory ran out: then everything kept is dropped and nothing more
    // is composed until Reset. Spreads no longer wanted are set aside first.
    bool ComposeOne(TBook& Book, std::int32_t Shown, std::int32_t Heading, std::int32_t Width,
                    TXif& Background);
    // The spread of Page at Width, taken out, or nullptr.
    std::unique_ptr<TComposedSpread> Take(std::int32_t Page, std::int32_t Width);
    // Keeps a composed spread (the one a turn left) while it is wanted
    // around Shown.
    void Keep(std::unique_ptr<TComposedSpread> Spread, const TBook& Book, std::int32_t Shown,
              std::int32_t Heading, std::int32_t Width);
    // Drops every spread and allows composing again.
    void Reset();
    // The spreads kept, for tests.
    const std::vector<std::unique_ptr<TComposedSpread>>& Kept() const { return Spreads; }

    // Largest spread composed ahead, in cells (a surface and its link map
    // take 8 bytes a cell): a book of larger pages composes at each turn.
    static constexpr std::int64_t MaxCells = std::int64_t(2048) * 2048;

  private:
    // Sets aside the spreads not wanted around Shown.
    void Prune(const TBook& Book, std::int32_t Shown, std::int32_t Heading, std::int32_t Width);

    std::vector<std::unique_ptr<TComposedSpread>> Spreads;
    std::unique_ptr<TComposedSpread> Spare;
    bool Stopped = false;
};

} // namespace pagorix
