// help: layout, choice and drawing of the boxes (see help.h).
#include "reader/window/help.h"

#include "base/ascii.h"
#include "reader/imaging/surfaces.h"

namespace pagorix {

namespace {

bool Contains(const TBoxButton& B, std::int32_t X, std::int32_t Y) {
    return X >= B.ButtonLeft && X <= B.ButtonRight && Y >= B.ButtonTop && Y <= B.ButtonBottom;
}

} // namespace

// The count is made signed before 1 is subtracted, so an empty caption list gives -1. Five with
// two captions becomes 1.
std::int32_t BoxLastIndex(std::int32_t LastIndex, std::size_t CaptionCount) {
    const auto Last = static_cast<std::int32_t>(CaptionCount) - 1;
    if (LastIndex > Last) LastIndex = Last;
    if (LastIndex < -1) LastIndex = -1;
    return LastIndex;
}

// Works leftwards from column 378: the first button spans 298 to 378, the second 212 to 292. A
// clamped index of -1 yields an empty vector.
std::vector<TBoxButton> LayoutBoxButtons(std::int32_t LastIndex,
                                         const std::vector<std::string>& Captions) {
    LastIndex = BoxLastIndex(LastIndex, Captions.size());
    std::vector<TBoxButton> Buttons(static_cast<std::size_t>(LastIndex + 1));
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
    return Buttons;
}

std::int32_t BoxButtonAt(const std::vector<TBoxButton>& Buttons, std::int32_t X, std::int32_t Y) {
    std::int32_t Found = -1;
    for (std::size_t i = 0; i < Buttons.size(); ++i)
        if (Contains(Buttons[i], X, Y)) Found = static_cast<std::int32_t>(i);
    return Found;
}

// The colon closing each keyword stops a caption that is only its beginning from matching: "CONT:"
// does not occur in "CONTINUE:".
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

// The scan does not stop at a match, so with captions OK and Yes, key 13 picks index 1.
std::int32_t BoxButtonForKey(const std::vector<TBoxButton>& Buttons, std::int32_t KeyCode) {
    const std::string List = BoxKeyKeywords(KeyCode);
    std::int32_t Chosen = -1;
    for (std::size_t i = 0; i < Buttons.size(); ++i)
        if (List.find(UpperCaseAscii(Buttons[i].ButtonCaption) + ":") != std::string::npos)
            Chosen = static_cast<std::int32_t>(i);
    return Chosen;
}

void DrawBox(TSurface& Canvas, const std::string& Message, const std::vector<TBoxButton>& Buttons,
             std::int32_t Hover) {
    TSurface& C = Canvas;
    C.FlushText();
    // The frame colour is sampled from the canvas itself, at a point above the areas filled below,
    // so redrawing does not change it.
    const TCell Frame = C.CellAt(12, 12);
    C.FillRect(20, 65, 378, 124, BoxPanelColour);
    C.FillRect(10, 124, 378, 143, BoxPanelColour);
    C.FillRect(10, 144, 378, 146, Frame);
    C.DrawLines(Message, 20, 65);
    for (std::size_t i = 0; i < Buttons.size(); ++i) {
        const TBoxButton& B = Buttons[i];
        C.FlushText();
        C.FillRect(B.ButtonLeft, B.ButtonTop, B.ButtonRight, B.ButtonBottom,
                   static_cast<std::int32_t>(i) == Hover ? BoxHoverColour : Frame);
        TTextExtent E = C.MeasureText(B.ButtonCaption);
        // Centres by halving the spare space: a caption 30 wide in the first button starts at 298
        // + 25 = 323. A wider caption than the button gives a negative offset and starts left of
        // it.
        C.DrawText(B.ButtonCaption, B.ButtonLeft + (B.ButtonRight - B.ButtonLeft - E.cx) / 2,
                   B.ButtonTop + (B.ButtonBottom - B.ButtonTop - E.cy) / 2);
    }
    // Puts out the last caption, or the message when there are no buttons, before returning.
    C.FlushText();
}

} // namespace pagorix
