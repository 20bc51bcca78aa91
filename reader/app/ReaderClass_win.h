// ReaderClass: TPagorix, the reader's one main window. A borderless window
// that is exactly the page (or the two-page spread), painted from
// off-screen images: Background (paper), Surface (the composed page, with
// its link map) and Composite (Surface with the highlighted hidden control
// blended in), which is the only image that reaches the screen, by one
// BitBlt. Its controls are hidden in the overlay of the area map and fade
// in under the mouse on the 50 ms timer.
//
// While the window waits for input it composes the spreads a turn may
// reach next (Idle, spreads.h); a turn to one of them exchanges it with
// Surface and paints. A jump, or a turn that comes before its spread is
// ready, composes the page as it always did.
//
// Construction (NewWin<TPagorix>) does the whole start-up: the book is
// loaded (its information box shown meanwhile), the remembered page
// restored, the images and controls built and the first page composed;
// it throws EReaderStart when no book can be had or memory runs out.
// Freeing stores the page. What needs no window is in ReaderClass.h.
#pragma once

#include "reader/window/StdWin_win.h"

#include <commdlg.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "reader/app/ReaderClass.h"
#include "reader/app/spreads.h"
#include "reader/book/bookclass.h"
#include "reader/imaging/class2d.h"
#include "reader/imaging/surfaces.h"
#include "reader/pixels/xif3.h"
#include "reader/window/help_win.h"

namespace pagorix {

constexpr UINT_PTR ReaderTimerId = 1;
constexpr UINT ReaderTimerPeriod = 50;

// The printer's side of printing, as PrintPages drives it: GDI's print
// job calls on the dialog's printer DC (TGdiPrinter), or a recorder in
// tests. A call returns false when the printer reports an error.
class TPrintTarget {
  public:
    virtual ~TPrintTarget() = default;
    virtual bool StartDoc(const char* Name) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDoc() = 0;
    // Abandons the job begun by StartDoc.
    virtual void AbortDoc() = 0;
    virtual std::int32_t DotsPerInchX() = 0;
    virtual std::int32_t DotsPerInchY() = 0;
    // Picture at the page's top-left corner; throws std::bad_alloc when the
    // copy it needs cannot be had.
    virtual void Blit(TXif& Picture) = 0;
};

class TPagorix : public TWin {
  public:
    // Book: a loaded book to show, or nullptr to load the program's own.
    explicit TPagorix(std::unique_ptr<TBook> Book);
    ~TPagorix() override;

    // The window and Setup; memory that runs out on the way leaves as
    // EReaderStart with NoMemoryToOpenText.
    void Create() override;
    void AfterCreate() override; // Setup
    void BeforeDestroy() override;
    void Paint() override;
    void MouseMove(std::int32_t X, std::int32_t Y) override;
    void MouseButton(bool Down, std::int32_t Button, std::int32_t X, std::int32_t Y) override;
    void KeyEvent(bool Down, std::int32_t KeyCode) override;
    void Timer(std::int32_t TimerId) override;
    // Composes one spread ahead (ComposeAhead).
    bool Idle() override;
    const TMessageTable& MessageTable() const override;

    // Start-up (ReaderClass_win.cpp).
    void Setup();
    void OpenBook();
    void ShowBookInfo();
    std::string BookInfoText() const;
    std::string BookKey() const;
    void FirstLaunch();

    // Page display and navigation (ReaderDisplay_win.cpp).
    void CreateSurfaces();
    void PlaceWindow();
    void FitWidth();
    void BuildBackground();
    void TileBackground(TXif& Picture);
    // The current page (and facing page) composed afresh into Surface, as
    // a jump shows it, then painted; a damaged page is reported.
    void ComposePage();
    void DrawFrame();
    void DrawPageNumbers();
    // One spread a turn may reach next composed off the screen, if one is
    // missing: true when it composed one. The loop calls it while no
    // message waits.
    bool ComposeAhead();
    // The current page from the spreads composed ahead, exchanged with
    // Surface and painted; false when it is not there.
    bool ShowComposedAhead();
    // Says, in the reader's own box, that a page of the shown spread could
    // not be read: once for each page, and not while another box is open.
    void ReportDamage();
    // Fits, draws the slider and composes the new page. When memory runs
    // out on the way it goes back to the page shown before (ComposedPage)
    // and says NoMemoryForPageText; it raises nothing.
    void PageChanged();
    void ShowTheEnd();
    // A quarter turn; when the turned picture finds no memory the window
    // stays as it was and NoMemoryToTurnText is said.
    void Rotate();
    void MapPoint(std::int32_t& X, std::int32_t& Y) const;
    void Minimise();
    // Width of the page area as the window shows it (the window's width
    // upright, its height when turned a quarter).
    std::int32_t ShownPageWidth() const;

    // Hidden controls and links (ReaderControls_win.cpp).
    void BuildControls();
    void AddMenuButton(TXif& Picture, std::int32_t X, std::int32_t Y, std::int32_t Id,
                       std::int32_t Button);
    void BuildSlider();
    std::int32_t SliderBottomLimit() const; // the slider's lowest row
    void DrawSlider();
    void DrawSliderKnob(std::int32_t Page, TCell Colour);
    // The knob moved to the current page: only the rows of the old knob
    // and of the new are drawn (a turn touches no more of the overlay).
    void MoveSliderKnob();
    // The page whose knob the overlay's slider shows (-1: draw it whole).
    std::int32_t KnobPage = -1;
    void SliderJump(std::int32_t X, std::int32_t Y);
    void CreateLinkMap();
    void RestoreComposite();
    void DrawHighlight();
    void ResetIntensity();
    void RepaintIfFading();
    void CursorInPage(std::int32_t& X, std::int32_t& Y) const;
    void CheckMouseLeft();
    void AutoRepeat();
    // Anchor links go to their page; web and mail links that pass
    // IsSafeWebLink go to ShellOpen; anything else is refused with
    // RefusedLinkText and never reaches the shell.
    void FollowLink(const TViewItem& Item);
    // A release ends the slider drag and, when WindowDrag, the window drag,
    // and gives the mouse back.
    void EndDrags(bool WindowDrag);
    void GoBack();

    // Printing and boxes (ReaderPrint_win.cpp).
    // The print dialog's settings: this window, the current page as the
    // range, pages 0 to the last, one copy, a DC returned, no selection.
    void PrintSettings(PRINTDLGA& Dialog) const;
    // The print dialog, then PrintTo its printer. Cancel prints nothing.
    void PrintPages();
    // One print job per page From..To (each framed by StartPage/EndPage),
    // the page enlarged by PrintScale of the printer's resolution; then the
    // page shown before and "Printing completed". When the printer fails a
    // step, or the enlarged page cannot be made, that job is abandoned,
    // printing stops and PrintFailedText is said instead.
    void PrintTo(TPrintTarget& Printer, std::int32_t From, std::int32_t To);
    void ShowAbout();
    void ShowBuildDate();

    std::unique_ptr<TBook> Book;
    std::int32_t ViewWidth = 0;
    std::unique_ptr<TSurface> Surface;
    std::unique_ptr<TXif> Composite;
    std::unique_ptr<TXif> Background;
    std::uint16_t HotArea = 0;
    bool DraggingWindow = false;
    bool DraggingSlider = false;
    std::int32_t DragOffsetX = 0, DragOffsetY = 0;
    std::int32_t FadeTick = 0;
    double Intensity = 0;
    bool ButtonDown = false;
    std::int32_t HoldTicks = 0;
    std::int32_t SliderLeft = 0, SliderTop = 0, SliderRight = 0, SliderBottom = 0;
    HCURSOR HandCursor = nullptr;
    TWinPtr<THelpWin> InfoBox;
    std::uint32_t InfoShownAt = 0;
    std::uint8_t Orientation = 0;
    std::uint32_t LastSpaceTurn = 0;
    std::vector<std::int32_t> History;
    bool Recompose = false;

    // The link map of Surface (owned here; the surface only refers to it).
    std::unique_ptr<T2D> LinkMapStore;
    // The book was opened: only then is its page stored at the end.
    bool Opened = false;
    // The page that Surface and its link map show; -1 before the first.
    std::int32_t ComposedPage = -1;
    // The pages Surface was composed from (its link map points into them).
    TSpreadPages ShownPages;
    // The spreads composed ahead, and the way the reader is going: +1
    // forward, -1 back (a held corner goes first).
    TSpreadsAhead Ahead;
    std::int32_t Heading = 1;
    // Damaged pages already reported.
    std::set<std::int32_t> ReportedDamage;
    // The turned picture, kept between paints.
    std::unique_ptr<TXif> Turned;
    // Composite equals Surface except in the box last blended in (Blended,
    // empty when none): DrawHighlight then restores only that box. False
    // whenever Surface was drawn since.
    bool CompositeCurrent = false;
    struct TBox {
        std::int32_t X = 0, Y = 0, W = 0, H = 0;
    } Blended;
    // Paint runs for a paint message.
    bool PaintMessage = false;
    // PageChanged is going back to ComposedPage after a failure.
    bool Recovering = false;

  private:
    void PageNotShown();
    void WmPaint(TMessage& M);
    void WmSysCommand(TMessage& M);
    void WmActivate(TMessage& M);
    void WmCaptureChanged(TMessage& M);
    void BlitTurned(HDC Target);
};

// Opens a link target with the shell ("open"). FollowLink calls it only
// for safe web and mail links; tests put a recorder here.
extern std::function<void(const std::string& Target)> ShellOpen;

// Says Text in the reader's own box; when even the box finds no memory,
// nothing is shown.
void SayNoMemory(const char* Text);

// The program: module start-up, the main window, its loop. Returns the
// process exit code (0; 1 without a book, 2 when the book failed to load).
int RunReader();

} // namespace pagorix
