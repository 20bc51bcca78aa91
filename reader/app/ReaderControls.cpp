// ReaderClass, the arithmetic of the hidden controls: what a link leads
// to, the slider's knob and the page under the slider, the fade of the
// highlighted control on the 50 ms timer and its blend level.
#include "reader/app/ReaderClass.h"

#include <cmath>
#include <limits>

#include "reader/book/anchorz.h"
#include "reader/book/bookstyle.h"
#include "reader/book/paraclasses.h"

namespace pagorix {

const std::int32_t PeakByArea[6] = {80, 80, 50, 50, 80, 50};
std::int32_t Peak = 80;

namespace {

std::int32_t RoundEven(double V) {
    return static_cast<std::int32_t>(std::nearbyint(V));
}

} // namespace

std::string LinkTarget(const TViewItem& Item) {
    const TStyle* S = StyleAt(Item.Style);
    if (S == nullptr) return std::string();
    std::string Target = S->LinkText;
    if (Item.Style == siAnchorPage) {
        const TAnchor* A = AnchorAt(Item.Code);
        if (A == nullptr) return std::string();
        Target += "#" + A->Name;
    }
    return Target;
}

void KnobRows(std::int32_t Page, std::int32_t Pages, std::int32_t Length, std::int32_t& A,
              std::int32_t& E) {
    const double Step = double(Length) / Pages;
    A = RoundEven(Page * Step);
    E = RoundEven(A + Step);
    while (E - A < 3)
        --A, ++E;
    while (A <= 2)
        ++A, ++E;
    while (E >= Length - 1) {
        --E;
        if (A > 3) --A;
    }
}

std::int32_t SliderPage(std::int32_t Y, std::int32_t Top, std::int32_t Bottom, std::int32_t Pages) {
    const double Page = std::trunc((Y - Top) / (double(Bottom - Top) / Pages));
    const double Limit = std::numeric_limits<std::int32_t>::max();
    return Page > Limit    ? std::int32_t(Limit)
           : Page < -Limit ? -std::int32_t(Limit)
                           : std::int32_t(Page);
}

void FadeStep(std::int32_t& Tick, double& Intensity, std::int32_t Peak) {
    ++Tick;
    // That is peak x (10 + Tick) / 10 and peak x (120 - Tick) / 40, kept as
    // quotients: for some peaks the products round differently.
    if (Tick < 0) Intensity = Peak - Tick / (-10.0 / Peak);
    if (Tick > 0 && Tick <= 80) Intensity = Peak;
    if (Tick > 80) Intensity = Peak - (Tick - 80) / (40.0 / Peak);
    if (Tick > 120) Tick = FadeIdle;
    if (Tick == FadeIdle) Intensity = 0;
}

std::uint8_t HighlightLevel(double Intensity) {
    double W = std::trunc((100 - Intensity) * 2.5);
    if (W < 0) W = 0;
    if (W > 255) W = 255;
    return std::uint8_t(W);
}

} // namespace pagorix
