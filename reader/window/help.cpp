// help: layout and behaviour of the boxes. All boxes share one canvas, so a
// box redraws the whole of its part of it every time it paints anything.
#include "reader/window/help.h"

#include <cstring>
#include <utility>

#include "reader/imaging/embed.h"
#include "reader/imaging/surfaces.h"

namespace pagorix {

namespace {

int OpenBoxes = 0; // message boxes open (0 or 1)
THelpWin* TheOpenBox = nullptr;

bool Contains(const TBoxButton& B, std::int32_t X, std::int32_t Y) {
    return X >= B.ButtonLeft && X <= B.ButtonRight && Y >= B.ButtonTop && Y <= B.ButtonBottom;
}

std::string AsciiUpper(std::string S) {
    for (char& C : S)
        if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    return S;
}

} // namespace

const char* BoxKeyKeywords(std::int32_t KeyCode) {
    switch (KeyCode) {
    case 13:
        return "OK:CONTINUE:YES:";
    case 27:
        return "CLOSE:CANCEL:NO:";
    case 78:
        return "NO:";
    case 89:
        return "YES:";
    default:
        return "";
    }
}

void PrepareBoxCanvas() {
    EmbedStartup();
    HDC Dc = static_cast<HDC>(MessageSurface->DC);
    SetBkMode(Dc, TRANSPARENT);
    SetTextColor(Dc, RGB(255, 255, 255));
    static HFONT Bold = [] {
        LOGFONTA F{};
        GetObjectA(DefaultFont(), sizeof F, &F);
        F.lfWeight = 700;
        return CreateFontIndirectA(&F);
    }();
    SelectObject(Dc, Bold);
}

THelpWin::THelpWin(std::string Text, std::int32_t LastIndex, std::vector<std::string> Captions,
                   std::string Caption)
    : Message(std::move(Text)), LastIndex(LastIndex), Captions(std::move(Captions)),
      Caption(std::move(Caption)) {
    const auto Last = static_cast<std::int32_t>(this->Captions.size()) - 1;
    if (this->LastIndex > Last) this->LastIndex = Last;
    if (this->LastIndex < -1) this->LastIndex = -1;
}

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
    Buttons.assign(static_cast<std::size_t>(LastIndex + 1), TBoxButton{});
    std::int32_t X = 378;
    for (std::int32_t i = 0; i <= LastIndex; ++i) {
        TBoxButton& B = Buttons[static_cast<std::size_t>(i)];
        B.ButtonCaption = Captions[static_cast<std::size_t>(i)];
        B.ButtonTop = 124;
        B.ButtonBottom = 146;
        B.ButtonRight = X;
        B.ButtonLeft = X - 80;
        X = B.ButtonLeft - 6;
    }
    SetCaption(Caption);
    SetWindowStyle(0);
    SetWindowExStyle(WS_EX_TOOLWINDOW);
    SetWindowSize(static_cast<std::int32_t>(MessageSurface->Width),
                  static_cast<std::int32_t>(MessageSurface->Height));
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
    // Cells are written directly between text outputs, so text still
    // pending in the device is put out first each time (overlong lines and
    // captions overlap what is filled after them).
    TSurface& C = *MessageSurface;
    C.FlushText();
    const TCell Frame = C.CellAt(12, 12);
    C.FillRect(20, 65, 378, 124, BoxPanelColour);
    C.FillRect(10, 124, 378, 143, BoxPanelColour);
    C.FillRect(10, 144, 378, 146, Frame);
    C.DrawLines(Message, 20, 65);
    for (std::size_t i = 0; i < Buttons.size(); ++i) {
        const TBoxButton& B = Buttons[i];
        C.FlushText();
        C.FillRect(B.ButtonLeft, B.ButtonTop, B.ButtonRight, B.ButtonBottom,
                   static_cast<std::int32_t>(i) == HoverButton ? BoxHoverColour : Frame);
        TTextExtent E = C.MeasureText(B.ButtonCaption);
        C.DrawText(B.ButtonCaption, B.ButtonLeft + (B.ButtonRight - B.ButtonLeft - E.cx) / 2,
                   B.ButtonTop + (B.ButtonBottom - B.ButtonTop - E.cy) / 2);
    }
    C.FlushText();
}

void THelpWin::Paint() {
    MessageSurface->FlushText();
    MessageSurface->BlitTo(DC, 0, 0);
}

void THelpWin::MouseMove(std::int32_t X, std::int32_t Y) {
    HoverButton = -1;
    for (std::size_t i = 0; i < Buttons.size(); ++i)
        if (Contains(Buttons[i], X, Y)) HoverButton = static_cast<std::int32_t>(i);
    Redraw();
    Paint();
}

void THelpWin::MouseButton(bool Down, std::int32_t, std::int32_t X, std::int32_t Y) {
    if (Down) return;
    for (std::size_t i = 0; i < Buttons.size(); ++i)
        if (Contains(Buttons[i], X, Y)) {
            ChosenButton = static_cast<std::int32_t>(i);
            Terminate();
        }
}

void THelpWin::KeyEvent(bool Down, std::int32_t KeyCode) {
    if (!Down) return;
    ChosenButton = -1;
    const std::string List = BoxKeyKeywords(KeyCode);
    for (std::size_t i = 0; i < Buttons.size(); ++i)
        if (List.find(AsciiUpper(Buttons[i].ButtonCaption) + ":") != std::string::npos)
            ChosenButton = static_cast<std::int32_t>(i);
    if (ChosenButton >= 0 || KeyCode == 13 || KeyCode == 27) Terminate();
}

void THelpWin::WmActivate(TMessage& M) {
    if (LOWORD(M.WParam) == WA_INACTIVE && Handle != nullptr && IsWindow(Handle)) Terminate();
}

TWinPtr<THelpWin> ShowInfoBox(const std::string& Text, const std::string& Caption) {
    TWinPtr<THelpWin> Box = NewWin<THelpWin>(Text, -1, std::vector<std::string>{}, Caption);
    Box->ProcessPendingMessage();
    return Box;
}

std::int32_t MessageBox(const std::string& Text, const std::string& Caption,
                        const std::vector<std::string>& Captions) {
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
        OpenBoxes = 0;
        throw;
    }
    OpenBoxes = 0;
    SetActiveWindow(Active);
    return Result;
}

THelpWin* OpenMessageBox() {
    return TheOpenBox;
}

} // namespace pagorix
