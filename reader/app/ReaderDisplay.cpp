// ReaderClass, page display without the window: where a turned window's
// points come from, and the lines of page-number digits.
#include "reader/app/ReaderClass.h"

#include <string>

#include "reader/book/paraclasses.h"
#include "reader/pixels/xif3.h"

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
    if (SX >= SourceW || SX < 0) SX = 0;
    if (SY >= SourceH || SY < 0) SY = 0;
}

void TurnPicture(std::uint8_t Orientation, TXif& Source, TXif& Turned) {
    const std::int32_t W = std::int32_t(Turned.Width), H = std::int32_t(Turned.Height);
    const std::int32_t SW = std::int32_t(Source.Width), SH = std::int32_t(Source.Height);
    if (SW == 0 || SH == 0) return;
    for (std::int32_t y = 0; y < H; ++y)
        for (std::int32_t x = 0; x < W; ++x) {
            std::int32_t SX, SY;
            TurnedSource(Orientation, W, H, x, y, SW, SH, SX, SY);
            Turned.SetCell(x, y, Source.CellAt(SX, SY));
        }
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
