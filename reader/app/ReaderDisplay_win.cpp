// ReaderClass, page display and navigation: window size and place, the
// off-screen images, composing a page or spread, painting (also turned),
// the key table and the window's system messages.
//
// Every page turn redraws everything into Surface off-screen and then puts
// one finished image on the screen, so a half-drawn page is never seen.
//
// Memory can run out in any step of a page turn (a spread needs images
// twice the size of a single page). FitWidth keeps the old images until
// the new ones are complete, and PageChanged then goes back to the page
// still composed in them; the reader says why and goes on.
#include "reader/app/ReaderClass_win.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "reader/app/areamap.h"
#include "reader/book/paraclasses.h"
#include "reader/imaging/class2d.h"
#include "reader/imaging/drawing.h"
#include "reader/pixels/imageclass.h"

namespace pagorix {

void TPagorix::PlaceWindow() {
    const int HorzRes = GetDeviceCaps(DC, HORZRES);
    const int VertRes = GetDeviceCaps(DC, VERTRES);
    if (Orientation < 2)
        SetWindowSize(ViewWidth, Book->BookHeight);
    else
        SetWindowSize(Book->BookHeight, ViewWidth);
    SetWindowPosition(HorzRes / 2 - WindowWidth() / 2, VertRes / 2 - WindowHeight() / 2);
}

std::int32_t TPagorix::ShownPageWidth() const {
    return Orientation < 2 ? WindowWidth() : WindowHeight();
}

namespace {

// Everything that follows the view width, set aside while FitWidth builds
// the new set.
struct TViewImages {
    std::int32_t ViewWidth = 0;
    std::unique_ptr<TSurface> Surface;
    std::unique_ptr<TXif> Composite, Background;
    std::unique_ptr<T2D> LinkMap;
    std::unique_ptr<TXif> AreaMap, Overlay;
    std::vector<HotAreaRec> HotAreas;
    std::int32_t SliderLeft = 0, SliderTop = 0, SliderRight = 0, SliderBottom = 0;
    std::uint16_t HotArea = 0;
};

TViewImages TakeView(TPagorix& W) {
    TViewImages V;
    V.ViewWidth = W.ViewWidth;
    V.Surface = std::move(W.Surface);
    V.Composite = std::move(W.Composite);
    V.Background = std::move(W.Background);
    V.LinkMap = std::move(W.LinkMapStore);
    V.AreaMap = std::move(AreaMap);
    V.Overlay = std::move(Overlay);
    V.HotAreas = std::move(HotAreas);
    HotAreas.clear();
    V.SliderLeft = W.SliderLeft, V.SliderTop = W.SliderTop;
    V.SliderRight = W.SliderRight, V.SliderBottom = W.SliderBottom;
    V.HotArea = W.HotArea;
    return V;
}

void PutView(TPagorix& W, TViewImages& V) {
    W.ViewWidth = V.ViewWidth;
    W.Surface = std::move(V.Surface);
    W.Composite = std::move(V.Composite);
    W.Background = std::move(V.Background);
    W.LinkMapStore = std::move(V.LinkMap);
    AreaMap = std::move(V.AreaMap);
    Overlay = std::move(V.Overlay);
    HotAreas = std::move(V.HotAreas);
    W.SliderLeft = V.SliderLeft, W.SliderTop = V.SliderTop;
    W.SliderRight = V.SliderRight, W.SliderBottom = V.SliderBottom;
    W.HotArea = V.HotArea;
    PageSurface = W.Surface.get();
}

} // namespace

void TPagorix::FitWidth() {
    if (!Book->IsTwoPage()) return;
    std::int32_t New = 0;
    const std::int32_t Shown = ShownPageWidth();
    if (!Book->InSpreadZone() && Shown != Book->BookWidth / 2) New = Book->BookWidth / 2;
    if (Book->InSpreadZone() && Shown != Book->BookWidth) New = Book->BookWidth;
    if (New == 0) return;
    TViewImages Old = TakeView(*this);
    CompositeCurrent = false;
    try {
        ViewWidth = New;
        ResetIntensity();
        DraggingSlider = false;
        CreateSurfaces();
        BuildControls();
        BuildSlider();
        BuildBackground();
        CreateLinkMap();
    } catch (...) {
        PutView(*this, Old);
        KnobPage = -1; // the old overlay's knob is drawn again whole
        throw;
    }
    // Only a complete set reaches the window. It keeps its top-left corner
    // and changes on its right side (on the side that shows the page's width
    // when turned).
    if (Orientation < 2)
        SetWindowSize(New, WindowHeight());
    else
        SetWindowSize(WindowWidth(), New);
}

void TPagorix::CreateSurfaces() {
    if (PageSurface == Surface.get()) PageSurface = nullptr;
    Surface = std::make_unique<TSurface>(std::uint32_t(ViewWidth), std::uint32_t(Book->BookHeight));
    PageSurface = Surface.get();
    Surface->GlyphBlend = Book->GlyphBlend;
    Surface->GlyphKeyColour = Book->GlyphKeyColour & 0x00FFFFFF;
    SetBkMode(static_cast<HDC>(Surface->DC), TRANSPARENT);
    Surface->LinkMap = nullptr; // CreateLinkMap gives it one of its size
    // A DIB section: the window is painted from it with one BitBlt.
    Composite =
        std::make_unique<TXif>(std::uint32_t(ViewWidth), std::uint32_t(Book->BookHeight), true);
    CompositeCurrent = false;
}

void TPagorix::BuildBackground() {
    Background =
        std::make_unique<TXif>(std::uint32_t(ViewWidth), std::uint32_t(Book->BookHeight), false);
    TImageItem* Paper = Book->BackgroundImage == -1 ? nullptr : ImageAt(Book->BackgroundImage);
    if (Paper == nullptr || Paper->ImageWidth() == 0 || Paper->ImageHeight() == 0) {
        // No picture (or one the book lacks): plain white paper.
        Background->Clear(0x00FFFFFF);
    } else {
        TileBackground(*Paper->Image);
    }
}

void TPagorix::TileBackground(TXif& Picture) {
    for (std::int64_t y = 0; y < std::int64_t(Background->Height); y += Picture.Height)
        for (std::int64_t x = 0; x < std::int64_t(Background->Width); x += Picture.Width)
            Picture.CopyTo(*Background, std::int32_t(x), std::int32_t(y));
    if (Book->IsTwoPage() && ViewWidth == Book->BookWidth) {
        const std::int32_t Half = Book->BookWidth / 2;
        TXif Temp(std::uint32_t(Half), std::uint32_t(Book->BookHeight), false);
        Temp.GrabFrom(*Background, 0, 0);
        Temp.MirrorRows();
        Temp.CopyTo(*Background, Half, 0);
    }
}

void TPagorix::ComposePage() {
    TSpreadPages Pages;
    CompositeCurrent = false;
    ComposeSpread(*Book, Book->PageIndex, *Background, *Surface, Pages);
    ShownPages = std::move(Pages);
    ComposedPage = Book->PageIndex;
    Recompose = true;
    Paint();
    ReportDamage();
}

void TPagorix::DrawFrame() {
    DrawSpreadFrame(*Book, Book->PageIndex, *Surface);
}

void TPagorix::DrawPageNumbers() {
    DrawSpreadNumbers(*Book, Book->PageIndex, ViewWidth);
}

bool TPagorix::Idle() {
    try {
        return ComposeAhead();
    } catch (...) {
        return false; // nothing leaves the loop; the turn composes instead
    }
}

bool TPagorix::ComposeAhead() {
    if (!Book || !Surface || !Background || ComposedPage != Book->PageIndex) return false;
    // A held corner turns on: its side comes first.
    std::int32_t Toward = Heading;
    if (ButtonDown && HotArea == 2) Toward = 1;
    if (ButtonDown && HotArea == 3) Toward = -1;
    return Ahead.ComposeOne(*Book, ComposedPage, Toward, ViewWidth, *Background);
}

bool TPagorix::ShowComposedAhead() {
    std::unique_ptr<TComposedSpread> Next = Ahead.Take(Book->PageIndex, ViewWidth);
    if (!Next) return false;
    // Exchanged: the spread just left is kept in its place, since the way
    // back is a turn too.
    std::swap(Surface, Next->Surface);
    std::swap(LinkMapStore, Next->LinkMap);
    std::swap(ShownPages, Next->Shown);
    if (Next->Composite) {
        std::swap(Composite, Next->Composite);
        CompositeCurrent = Next->CompositeClean;
        Blended = {};
        Next->CompositeClean = false; // the highlight may be in it
    } else {
        CompositeCurrent = false;
    }
    Next->Page = ComposedPage;
    ComposedPage = Book->PageIndex;
    PageSurface = Surface.get();
    Ahead.Keep(std::move(Next), *Book, ComposedPage, Heading, ViewWidth);
    Recompose = true;
    Paint();
    ReportDamage();
    return true;
}

void TPagorix::ReportDamage() {
    const std::int32_t Page = ShownPages.DamagedPage;
    if (Page < 0 || ReportedDamage.count(Page) != 0 || OpenMessageBox() != nullptr) return;
    ReportedDamage.insert(Page);
    // The box ends what the mouse was doing, as the end box does.
    ButtonDown = false;
    EndDrags(true);
    MessageBox(DamagedPageText(Page, ShownPages.Damage), "Pagorix", {"Ok"});
}

void TPagorix::BlitTurned(HDC Target) {
    const std::int32_t W = WindowWidth(), H = WindowHeight();
    if (W <= 0 || H <= 0 || Composite->Width == 0 || Composite->Height == 0) return;
    if (!Turned || Turned->Width != std::uint32_t(W) || Turned->Height != std::uint32_t(H)) {
        Turned.reset();
        Turned = std::make_unique<TXif>(std::uint32_t(W), std::uint32_t(H), true);
    }
    TurnPicture(Orientation, *Composite, *Turned);
    Turned->BlitTo(Target, 0, 0);
}

namespace {

// BeginPaint and its EndPaint, also when the copy finds no memory.
class TPaintScope {
  public:
    explicit TPaintScope(HWND Window) : Window(Window) { BeginPaint(Window, &PS); }
    ~TPaintScope() { EndPaint(Window, &PS); }
    TPaintScope(const TPaintScope&) = delete;
    TPaintScope& operator=(const TPaintScope&) = delete;

  private:
    HWND Window;
    PAINTSTRUCT PS{};
};

} // namespace

void TPagorix::Paint() {
    if (!Recompose && !GetUpdateRect(Handle, nullptr, FALSE)) return;
    // A paint message's region is validated by BeginPaint. A direct call (a
    // turn, a fade frame) only puts the picture up: a region still invalid
    // brings its own message, and the two system calls would cost a turn
    // many times its copy.
    std::optional<TPaintScope> Scope;
    if (PaintMessage) Scope.emplace(Handle);
    if (Recompose) DrawHighlight();
    if (Orientation == 0)
        Composite->BlitTo(DC, 0, 0);
    else
        BlitTurned(DC);
    Recompose = false;
}

void TPagorix::WmPaint(TMessage&) {
    struct TFlag {
        bool& F;
        explicit TFlag(bool& F) : F(F) { F = true; }
        ~TFlag() { F = false; }
        TFlag(const TFlag&) = delete;
        TFlag& operator=(const TFlag&) = delete;
    } During(PaintMessage);
    Paint();
}

void TPagorix::PageChanged() {
    if (ComposedPage >= 0 && Book->PageIndex != ComposedPage)
        Heading = Book->PageIndex > ComposedPage ? 1 : -1;
    try {
        FitWidth();
        MoveSliderKnob();
        if (!ShowComposedAhead()) ComposePage();
    } catch (const std::bad_alloc&) {
        if (Recovering) throw; // the page gone back to failed as well
        PageNotShown();
    }
}

void TPagorix::PageNotShown() {
    ButtonDown = false; // a held corner stops turning
    EndDrags(true);
    const std::int32_t Back = ComposedPage;
    if (Back != Book->PageIndex) {
        // The lines the link map points into went with the page left.
        if (Surface && Surface->LinkMap) Surface->LinkMap->Clear(nullptr);
        ComposedPage = -1;
        bool Shown = false;
        if (Back >= 0 && Back < Book->PageCount()) {
            Recovering = true;
            try {
                Book->GoToPage(Back);
                Shown = true;
            } catch (const std::bad_alloc&) {
            }
            Recovering = false;
        }
        if (!Shown && Surface && Background) {
            // Not even that page: plain paper, with nothing to click on.
            if (Surface->LinkMap) Surface->LinkMap->Clear(nullptr);
            Background->CopyTo(*Surface, 0, 0);
            CompositeCurrent = false;
            Recompose = true;
            InvalidateRect(Handle, nullptr, FALSE);
        }
    }
    SayNoMemory(NoMemoryForPageText);
}

void TPagorix::ShowTheEnd() {
    ButtonDown = false;
    // The box takes the mouse: a slider drag that led here is over.
    EndDrags(true);
    MessageBox("THE END", "THE END", {"Ok"});
}

void TPagorix::Rotate() {
    static const std::uint8_t Next[4] = {3, 2, 0, 1}; // 0 -> 3 -> 1 -> 2 -> 0
    const std::uint8_t Old = Orientation;
    Orientation = Next[Orientation & 3];
    PlaceWindow();
    Recompose = true;
    try {
        Paint();
    } catch (const std::bad_alloc&) {
        Orientation = Old;
        PlaceWindow();
        Recompose = true;
        InvalidateRect(Handle, nullptr, FALSE); // painted again when memory allows
        SayNoMemory(NoMemoryToTurnText);
    }
}

void TPagorix::MapPoint(std::int32_t& X, std::int32_t& Y) const {
    const std::int32_t W = WindowWidth(), H = WindowHeight();
    std::int32_t PX, PY;
    TurnPoint(Orientation, W, H, X, Y, PX, PY);
    // Bounded by the page, which is the window only when upright.
    const std::int32_t PageW = ViewWidth, PageH = Book ? Book->BookHeight : H;
    if (PX >= PageW) PX = 0;
    if (PY >= PageH) PY = 0;
    X = PX;
    Y = PY;
}

void TPagorix::Minimise() {
    FadeTick = FadeIdle;
    Intensity = 0;
    ShowWindow(Handle, SW_MINIMIZE);
}

void TPagorix::KeyEvent(bool Down, std::int32_t KeyCode) {
    if (!Down) return;
    switch (KeyCode) {
    case 8:
        GoBack();
        break;
    case 13:
    case 40:
        Book->NextPage();
        break;
    case 38:
        Book->PrevPage();
        break;
    case 32: {
        const std::uint32_t Now = GetTickCount();
        if (Now - LastSpaceTurn >= 10000) {
            LastSpaceTurn = Now;
            Book->NextPage();
        }
        break;
    }
    case 27:
        Minimise();
        break;
    case 86:
        ShowBuildDate();
        break;
    case 115:
        Terminate();
        break;
    default:
        break;
    }
}

void TPagorix::WmSysCommand(TMessage& M) {
    if (M.WParam == SC_CLOSE) Terminate();
}

void TPagorix::WmActivate(TMessage&) {
    DraggingWindow = false;
}
void TPagorix::WmCaptureChanged(TMessage& M) {
    DraggingWindow = false;
    // Another window took the mouse: its release will not come here.
    if (reinterpret_cast<HWND>(M.LParam) != Handle) {
        DraggingSlider = false;
        ButtonDown = false;
    }
}

} // namespace pagorix
