// ReaderClass, hidden controls and links: the layout of the controls in the
// area map and overlay, the page slider, the fade of the highlighted
// control on the 50 ms timer (in -10..0, hold 1..80, out 81..120), the
// mouse, links and the back history.
//
// A book is outside input: of its links only anchors and well-formed web
// and mail addresses are followed. The shell's "open" would as readily
// start a program or open a local file or a share, so nothing else ever
// reaches it.
#include "reader/app/ReaderClass_win.h"

#include <shellapi.h>

#include "base/weblink.h"
#include "reader/app/areamap.h"
#include "reader/book/anchorz.h"
#include "reader/imaging/class2d.h"
#include "reader/imaging/embed.h"

namespace pagorix {

std::function<void(const std::string&)> ShellOpen = [](const std::string& Target) {
    ShellExecuteA(nullptr, "open", Target.c_str(), "new", "", SW_SHOW);
};

namespace {

constexpr std::int32_t CornerLeg = 150;
constexpr std::int32_t SliderWidth = 20;
constexpr std::int32_t RepeatAfterTicks = 20;
constexpr TCell SliderFill = 0x00DDDDDD;
constexpr TCell SliderLine = 1;
constexpr TCell KnobInside = 0x00FFFFFF;

std::int32_t PagesOf(const TBook& B) {
    return B.PageCount() > 0 ? B.PageCount() : 1;
}

} // namespace

void TPagorix::BuildControls() {
    const std::int32_t W = ViewWidth, H = Book->BookHeight, C = std::int32_t(CloseImage->Width);
    ClearHotAreas();
    HotArea = 0;
    ResetAreaMap(W, H);
    AreaMap->Clear(0);
    AddHotTriangle(1, H - CornerLeg, 1, CornerLeg, H - 1, 3, 1);
    AddHotTriangle(W - 1, H - CornerLeg, W - CornerLeg, W - 1, H - 1, 2, 1);
    if (HotAreaRec* Next = FindHotArea(2)) Next->AreaTop = SliderBottomLimit() + 1;
    AddHotRect(W - C, 0, W, C, 4, 1);
    AddHotRect(W - 2 * C - 2, 0, W - C - 1, C, 4, 2);
    Overlay->Clear(0);
    NextCornerImage->CopyTo(*Overlay, W - std::int32_t(NextCornerImage->Width) - 1,
                            H - std::int32_t(NextCornerImage->Height) - 1);
    PrevCornerImage->CopyTo(*Overlay, 1, H - std::int32_t(PrevCornerImage->Height) - 1);
    AddMenuButton(*InfoImage, 1, 1, 1, 1);
    std::int32_t Y = std::int32_t(InfoImage->Height) + 1;
    AddMenuButton(*PrintImage, 1, Y, 1, 2);
    Y += std::int32_t(PrintImage->Height);
    AddMenuButton(*RotateImage, 1, Y, 1, 3);
    AddMenuButton(*BackImage, 1, Y + std::int32_t(RotateImage->Height), 1, 4);
    CloseImage->CopyTo(*Overlay, W - C, 0);
    MinimiseImage->CopyTo(*Overlay, W - 2 * C - 2, 0);
}

void TPagorix::AddMenuButton(TXif& Picture, std::int32_t X, std::int32_t Y, std::int32_t Id,
                             std::int32_t Button) {
    AddHotRect(X, Y, X + std::int32_t(Picture.Width), Y + std::int32_t(Picture.Height), Id, Button);
    Picture.CopyTo(*Overlay, X, Y);
}

std::int32_t TPagorix::SliderBottomLimit() const {
    return Book->BookHeight - Book->BottomMargin - SliderWidth;
}

void TPagorix::BuildSlider() {
    SliderRight = ViewWidth;
    SliderLeft = SliderRight - SliderWidth;
    SliderTop = std::int32_t(CloseImage->Height) + 1;
    SliderBottom = SliderBottomLimit();
    AddHotRect(SliderLeft, SliderTop, SliderRight, SliderBottom, 5, 1);
    DrawSlider();
}

void TPagorix::DrawSlider() {
    const std::int32_t L = SliderLeft, T = SliderTop, R = SliderRight, B = SliderBottom;
    if (B <= T + 1) return; // a page too short for a slider
    Overlay->FillRect(L + 1, T + 1, R - 2, B, SliderFill);
    Overlay->FillRect(L, T + 1, L, B, SliderLine);
    Overlay->FillRect(R - 1, T + 1, R - 1, B, SliderLine);
    Overlay->FillRect(L, T + 1, R - 1, T + 1, SliderLine);
    Overlay->FillRect(L, B, R - 1, B, SliderLine);
    DrawSliderKnob(Book->PageIndex, SliderLine);
    KnobPage = Book->PageIndex;
}

void TPagorix::MoveSliderKnob() {
    const std::int32_t L = SliderLeft, T = SliderTop, R = SliderRight, B = SliderBottom;
    if (KnobPage < 0 || B <= T + 1) {
        DrawSlider();
        return;
    }
    if (KnobPage == Book->PageIndex) return;
    // The knob lies inside the slider's fill and clear of its lines
    // (KnobRows), so the fill alone restores what it covered.
    std::int32_t A, E;
    KnobRows(KnobPage, PagesOf(*Book), B - T, A, E);
    Overlay->FillRect(L + 2, T + A, R - 3, T + E, SliderFill);
    DrawSliderKnob(Book->PageIndex, SliderLine);
    KnobPage = Book->PageIndex;
}

void TPagorix::DrawSliderKnob(std::int32_t Page, TCell Colour) {
    const std::int32_t L = SliderLeft, T = SliderTop, R = SliderRight, B = SliderBottom;
    if (B <= T + 1) return;
    std::int32_t A, E;
    KnobRows(Page, PagesOf(*Book), B - T, A, E);
    Overlay->FrameRect(L + 2, T + A, R - 3, T + E, Colour);
    Overlay->FillRect(L + 3, T + A + 1, R - 4, T + E - 1, KnobInside);
}

void TPagorix::SliderJump(std::int32_t, std::int32_t Y) {
    if (SliderBottom == SliderTop) return;
    Book->GoToPage(SliderPage(Y, SliderTop, SliderBottom, PagesOf(*Book)));
}

void TPagorix::CreateLinkMap() {
    LinkMapStore = std::make_unique<T2D>(ViewWidth, Book->BookHeight);
    Surface->LinkMap = LinkMapStore.get();
    HandCursor = LoadCursorA(GetModuleHandleA(nullptr), "HANDPOINT");
    // A program built without our cursor still shows a hand.
    if (HandCursor == nullptr)
        HandCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND));
}

void TPagorix::RestoreComposite() {
    Surface->CopyTo(*Composite, 0, 0);
    CompositeCurrent = true;
    Blended = {};
}

void TPagorix::DrawHighlight() {
    // Only the box blended last differs from the page: a fade frame or a
    // turn to a spread composed ahead copies that box, not the whole page.
    if (!CompositeCurrent)
        RestoreComposite();
    else if (Blended.W > 0 && Blended.H > 0)
        Surface->CopyRect(*Composite, Blended.X, Blended.Y, Blended.W, Blended.H, Blended.X,
                          Blended.Y);
    Blended = {};
    if (HotArea == 0) return;
    const HotAreaRec* A = FindHotArea(HotArea);
    if (A == nullptr) return;
    const TBox Box{A->AreaLeft, A->AreaTop, A->AreaRight - A->AreaLeft,
                   A->AreaBottom - A->AreaTop + 1};
    Overlay->BlendRect(*Composite, Box.X, Box.Y, Box.W, Box.H, Box.X, Box.Y, 0,
                       HighlightLevel(Intensity));
    Blended = Box;
}

void TPagorix::ResetIntensity() {
    Intensity = 0;
}

void TPagorix::RepaintIfFading() {
    if (FadeTick != FadeIdle) Paint();
}

void TPagorix::CursorInPage(std::int32_t& X, std::int32_t& Y) const {
    POINT P{};
    GetCursorPos(&P);
    const std::int32_t L = WindowLeft(), T = WindowTop();
    if (P.x >= L && P.x <= L + WindowWidth() && P.y >= T && P.y <= T + WindowHeight()) {
        X = P.x - L;
        Y = P.y - T;
        MapPoint(X, Y);
    } else {
        X = -1;
        Y = -1;
    }
}

void TPagorix::MouseMove(std::int32_t X, std::int32_t Y) {
    // A drag whose release never came here (the button is up) is over.
    if ((MouseKeys & (MK_LBUTTON | MK_RBUTTON)) == 0 &&
        (DraggingSlider || DraggingWindow || ButtonDown)) {
        ButtonDown = false;
        HoldTicks = 0;
        EndDrags(true);
    }
    MapPoint(X, Y);
    if (DraggingWindow) {
        POINT P{};
        GetCursorPos(&P);
        SetWindowPosition(P.x - DragOffsetX, P.y - DragOffsetY);
    }
    if (DraggingSlider) SliderJump(X, Y);
    const std::int32_t Id = HotAreaAt(X, Y);
    if (Id >= 0 && Id <= 5) Peak = PeakByArea[Id];
    if (Id == 0) FadeTick = FadeIdle;
    if (FadeTick == FadeIdle) FadeTick = -10;
    if (FadeTick > 0) FadeTick = 0;
    if (Id != HotArea) {
        RestoreComposite();
        HotArea = std::uint16_t(Id);
        FadeTick = -10;
    }
    if (X >= 0 && Y >= 0 && X < std::int32_t(Surface->Width) && Y < std::int32_t(Surface->Height) &&
        Surface->LinkMap != nullptr && X < Surface->LinkMap->Width &&
        Y < Surface->LinkMap->Height) {
        if (Surface->LinkMap->ItemAt(X, Y) != nullptr) {
            SetCursor(HandCursor);
            Peak = LinkPeak;
        }
    }
}

void TPagorix::MouseButton(bool Down, std::int32_t, std::int32_t X, std::int32_t Y) {
    const std::int32_t UX = X, UY = Y;
    ButtonDown = Down;
    // With the mouse captured a release may come from off the window (a
    // point left of or above it arrives as a large number): it ends what
    // was held and acts on nothing there.
    if (!Down && (UX < 0 || UY < 0 || UX >= WindowWidth() || UY >= WindowHeight())) {
        HoldTicks = 0;
        EndDrags(true);
        return;
    }
    MapPoint(X, Y);
    const std::int32_t Id = HotAreaAt(X, Y), Sub = HotButtonAt(X, Y);
    const TViewItem* Item = nullptr;
    if (Surface->LinkMap != nullptr && X >= 0 && Y >= 0 && X < Surface->LinkMap->Width &&
        Y < Surface->LinkMap->Height)
        Item = Surface->LinkMap->ItemAt(X, Y);
    const bool WasDragging = DraggingWindow;
    if (Item != nullptr) {
        if (!Down) {
            // The button is up: no drag goes on after it, wherever it ends.
            EndDrags(WasDragging);
            FollowLink(*Item);
        }
        return;
    }
    if (Id == 0) {
        DraggingWindow = Down;
        if (Down) {
            SetCapture(Handle);
            DragOffsetX = UX;
            DragOffsetY = UY;
        } else {
            ReleaseCapture();
        }
    }
    if (Down) {
        // A held corner turns on until its release, which must come here.
        if (Id == 2 || Id == 3) SetCapture(Handle);
        if (Id == 2) Book->NextPage();
        if (Id == 3) Book->PrevPage();
    } else {
        if (Id == 1) {
            if (Sub == 1) ShowAbout();
            if (Sub == 2) PrintPages();
            if (Sub == 3) Rotate();
            if (Sub == 4) GoBack();
        }
        if (Id == 4) {
            if (Sub == 1) {
                if (!DraggingWindow && !DraggingSlider) {
                    ResetIntensity();
                    Terminate();
                    return;
                }
            }
            if (Sub == 2) Minimise();
        }
    }
    if (Id == 5 && Down) {
        DraggingSlider = true;
        SetCapture(Handle);
        SliderJump(X, Y);
    }
    if (!Down) EndDrags(WasDragging && DraggingWindow);
}

void TPagorix::EndDrags(bool WindowDrag) {
    DraggingSlider = false;
    // A window drag ends with its button, wherever it is released.
    if (WindowDrag) DraggingWindow = false;
    if (!DraggingWindow && GetCapture() == Handle) ReleaseCapture();
}

void TPagorix::FollowLink(const TViewItem& Item) {
    const std::string Target = LinkTarget(Item);
    if (Target.empty()) return;
    if (Target[0] == '#') {
        const std::int32_t Index = FindAnchor(Target.substr(1));
        if (Index < 0) return;
        History.push_back(Book->PageIndex);
        // The spread that holds the anchor; a page shown alone (a one-column
        // book, or before the spreads begin) is its own start.
        const std::int32_t Page = Anchors[std::size_t(Index)].Page;
        const bool Spread = Book->IsTwoPage() && Page >= Book->FirstSpreadPage;
        Book->GoToPage(Spread ? Book->SpreadStart(Page) : Page);
        return;
    }
    if (!IsSafeWebLink(Target)) {
        MessageBox(RefusedLinkText, "Pagorix", {"Ok"});
        return;
    }
    ShellOpen(Target);
}

void TPagorix::GoBack() {
    if (History.empty()) return;
    const std::int32_t Page = History.back();
    History.pop_back();
    Book->GoToPage(Page);
}

void TPagorix::Timer(std::int32_t) {
    if (FadeTick == FadeIdle) return;
    AutoRepeat();
    CheckMouseLeft();
    const double Old = Intensity;
    FadeStep(FadeTick, Intensity, Peak);
    if (Intensity != Old) RepaintIfFading();
    Recompose = true;
}

void TPagorix::AutoRepeat() {
    std::int32_t X, Y;
    CursorInPage(X, Y);
    if (ButtonDown && X >= 0)
        ++HoldTicks;
    else
        HoldTicks = 0;
    if (HoldTicks > RepeatAfterTicks) {
        if (HotArea == 2) Book->NextPage();
        if (HotArea == 3) Book->PrevPage();
    }
}

void TPagorix::CheckMouseLeft() {
    POINT P{};
    GetCursorPos(&P);
    const std::int32_t L = WindowLeft(), T = WindowTop();
    const bool Inside =
        P.x >= L && P.x <= L + WindowWidth() && P.y >= T && P.y <= T + WindowHeight();
    if (!Inside && FadeTick > 0 && FadeTick < 80) FadeTick = 119;
}

} // namespace pagorix
