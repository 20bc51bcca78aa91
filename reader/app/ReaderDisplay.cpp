// ReaderClass, page display without the window: where a turned window's
// points come from, and the lines of page-number digits.
#include "reader/app/ReaderClass.h"

#include <string>

#include "reader/book/paraclasses.h"

namespace pagorix {

void TurnPoint(std::uint8_t Orientation, std::int32_t W, std::int32_t H, std::int32_t X,
               std::int32_t Y, std::int32_t& PX, std::int32_t& PY) {
    switch (Orientation) {
    case 1:
        PX = W - X, PY = H - Y;
        break;
    case 2:
        PX = H - Y, PY = X;
        break;
    case 3:
        PX = Y, PY = W - X;
        break;
    default:
        PX = X, PY = Y;
        break;
    }
}

void TurnedSource(std::uint8_t Orientation, std::int32_t W, std::int32_t H, std::int32_t X,
                  std::int32_t Y, std::int32_t SourceW, std::int32_t SourceH, std::int32_t& SX,
                  std::int32_t& SY) {
    TurnPoint(Orientation, W, H, X, Y, SX, SY);
    if (SX < 0) SX = 0;
    if (SY < 0) SY = 0;
    if (SX >= SourceW) SX = SourceW - 1;
    if (SY >= SourceH) SY = SourceH - 1;
}

// A new line has no ascent, so the digits stand on the line's top: their
// baselines are where the line is drawn.
std::unique_ptr<TLine> NumberLine(std::int32_t Number, std::int32_t DigitImages) {
    auto Line = std::make_unique<TLine>(laCentre);
    const std::string Digits = std::to_string(Number);
    for (char D : Digits)
        Line->AddItem(TViewItem(std::uint16_t(DigitImages + (D - '0')), std::uint16_t(2)));
    return Line;
}

} // namespace pagorix
