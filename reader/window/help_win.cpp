// help, the window half: the box's window, its messages and the modal
// loop. All boxes share one canvas, so a box redraws the whole of its part
// of it every time it paints anything.
#include "reader/window/help_win.h"

#include <utility>

#include "reader/imaging/embed.h"
#include "reader/imaging/surfaces.h"

namespace pagorix {

namespace {

// Shows text boxes, with or without buttons, by drawing them into MessageSurface and copying that
// canvas to the window. Creating a box lays out its buttons, fits the window to the canvas and
// paints; mouse moves repaint it with the hovered button. A button release, a key or lost
// activation calls Terminate, which ends the loop run by MessageBox, and ChosenButton carries the
// answer out. The two variables here track the modal box; information boxes leave them alone.
int OpenBoxes = 0; // message boxes open (0 or 1)
THelpWin* TheOpenBox = nullptr;

} // namespace

void PrepareBoxCanvas() {
    EmbedStartup();
    HDC Dc = static_cast<HDC>(MessageSurface->DC);
    SetBkMode(Dc, TRANSPARENT);
    SetTextColor(Dc, RGB(255, 255, 255));
    // Made on the first call and kept, since the font stays selected in the shared canvas.
    static HFONT Bold = [] {
        LOGFONTA F{};
        GetObjectA(DefaultFont(), sizeof F, &F);
        F.lfWeight = 700;
        return CreateFontIndirectA(&F);
    }();
    SelectObject(Dc, Bold);
}

// The member LastIndex is declared before Captions, so the size is read before the vector is moved
// from; swapping the two declarations would clamp against an emptied vector.
THelpWin::THelpWin(std::string Text, std::int32_t LastIndex, std::vector<std::string> Captions,
                   std::string Caption)
    : Message(std::move(Text)), LastIndex(BoxLastIndex(LastIndex, Captions.size())),
      Captions(std::move(Captions)), Caption(std::move(Caption)) {}

const TMessageTable& THelpWin::MessageTable() const {
    static const TMessageEntry E[] = {{WM_ACTIVATE, Handler(&THelpWin::WmActivate)}};
    static const TMessageTable T{&WinMessageTable(), E, 1};
    return T;
}

void THelpWin::Create() {
    EmbedStartup();
    TWin::Create();
    HoverButton = -1;
    MessageSurface->GlyphKeyColour = 0x00FFFFFF;
    SetTextColor(static_cast<HDC>(MessageSurface->DC), 0);
    SetDCFont(MessageSurface->DC, SavedFont, "Arial", 10, 0);
    Buttons = LayoutBoxButtons(LastIndex, Captions);
    SetCaption(Caption);
    SetWindowStyle(0);
    SetWindowExStyle(WS_EX_TOOLWINDOW);
    SetWindowSize(static_cast<std::int32_t>(MessageSurface->Width),
                  static_cast<std::int32_t>(MessageSurface->Height));
    // Needs the size set above. On a 1024 x 768 screen a box 300 wide goes to 362, 324.
    SetWindowPosition(GetSystemMetrics(SM_CXSCREEN) / 2 - WindowWidth() / 2,
                      GetSystemMetrics(SM_CYSCREEN) / 2 - 60);
    Show();
    Redraw();
    Paint();
}

void THelpWin::BeforeDestroy() {
    SetDCFont(MessageSurface->DC, SavedFont, "", 0, 0);
}

void THelpWin::Redraw() {
    DrawBox(*MessageSurface, Message, Buttons, HoverButton);
}

void THelpWin::Paint() {
    MessageSurface->FlushText();
    MessageSurface->BlitTo(DC, 0, 0);
}

void THelpWin::MouseMove(std::int32_t X, std::int32_t Y) {
    HoverButton = BoxButtonAt(Buttons, X, Y);
    Redraw();
    Paint();
}

void THelpWin::MouseButton(bool Down, std::int32_t, std::int32_t X, std::int32_t Y) {
    if (Down) return;
    const std::int32_t Hit = BoxButtonAt(Buttons, X, Y);
    if (Hit < 0) return;
    ChosenButton = Hit;
    Terminate();
}

void THelpWin::KeyEvent(bool Down, std::int32_t KeyCode) {
    if (!Down) return;
    // An unmatched key stores -1, but only Enter (13) and Escape (27) then close the box.
    ChosenButton = BoxButtonForKey(Buttons, KeyCode);
    if (ChosenButton >= 0 || KeyCode == 13 || KeyCode == 27) Terminate();
}

void THelpWin::WmActivate(TMessage& M) {
    // The high word of WParam holds the minimised state, so only the low word is compared.
    if (LOWORD(M.WParam) == WA_INACTIVE && Handle != nullptr && IsWindow(Handle)) Terminate();
}

TWinPtr<THelpWin> ShowInfoBox(const std::string& Text, const std::string& Caption) {
    TWinPtr<THelpWin> Box = NewWin<THelpWin>(Text, -1, std::vector<std::string>{}, Caption);
    Box->ProcessPendingMessage();
    return Box;
}

std::int32_t MessageBox(const std::string& Text, const std::string& Caption,
                        const std::vector<std::string>& Captions) {
    // Read before the box is created, because showing the box can change the active window.
    HWND Active = GetActiveWindow();
    if (OpenBoxes > 0) return -1;
    OpenBoxes = 1;
    std::int32_t Result = -1;
    try {
        TWinPtr<THelpWin> Box = NewWin<THelpWin>(
            Text, static_cast<std::int32_t>(Captions.size()) - 1, Captions, Caption);
        TheOpenBox = Box.get();
        Box->Run();
        Result = Box->ChosenButton;
        TheOpenBox = nullptr;
    } catch (...) {
        TheOpenBox = nullptr;
        // Without this reset every later call would return -1.
        OpenBoxes = 0;
        throw;
    }
    OpenBoxes = 0;
    SetActiveWindow(Active);
    return Result;
}

THelpWin* OpenMessageBox() {
    // Borrowed: the box belongs to the running MessageBox call.
    return TheOpenBox;
}

} // namespace pagorix
