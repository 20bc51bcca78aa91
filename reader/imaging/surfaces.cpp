// TSurface's portable half: the style bookkeeping that decides when a font
// must change, the font description, multi-line text, the trapezoid fill,
// and the deterministic text device used natively and by layout tests.
#include "reader/imaging/surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "reader/book/bookstyle.h"
#include "reader/book/paraclasses.h"

// Keeps the style text should use (Chosen) apart from the one the device holds (StyleIndex).
// Choose changes the first without selecting a font; Realize brings the second into line just
// before a draw or a measurement the font's record cannot answer. Records belong to the text
// device, and the surface fills them as it measures. Assigning PageSurface routes the book's
// measuring through the same path.
TPageSurface PageSurface;

namespace {

// Book items measure in the fonts of whichever surface is PageSurface; a
// style is chosen, not selected, so measures the font's record knows cost
// the device nothing.
class TPageMeasurer final : public TItemMeasurer {
  public:
    void SelectStyle(int32_t Index) override { PageSurface->ChooseStyle(Index); }
    int32_t TextWidth(const std::string& S) override { return PageSurface->TextWidth(S); }
    int32_t TextHeight(const std::string& S) override { return PageSurface->TextHeight(S); }
    int32_t TextAscent() override { return PageSurface->TextAscent(); }
};
TPageMeasurer PageMeasurer;

// The cut at 31 bytes leaves the last byte of the field for the terminator. Bytes after it are not
// touched, so callers zero the record first; TFontKey compares those bytes too.
void CopyFaceName(TLogFont& LogFont, const std::string& Name) {
    const size_t n = std::min(Name.size(), MaxFaceName);
    std::memcpy(LogFont.lfFaceName, Name.data(), n);
    LogFont.lfFaceName[n] = 0;
}

} // namespace

TPageSurface& TPageSurface::operator=(TSurface* Surface) {
    Current = Surface;
    // PageMeasurer dereferences the current surface unchecked, so it is installed only while there
    // is one.
    ItemMeasurer = Surface ? &PageMeasurer : nullptr;
    return *this;
}

int32_t FontHeightForPoints(int32_t Size) {
    // Widened before the sign change, as -INT32_MIN does not fit 32 bits. 12 points give -1152 /
    // 72 = -16.
    const int64_t h = (-int64_t(Size) * 96) / 72; // C++ division truncates toward zero
    return int32_t(std::clamp<int64_t>(h, INT32_MIN, INT32_MAX));
}

void MakePlainLogFont(TLogFont& LogFont, const std::string& Name, int32_t Size) {
    std::memset(&LogFont, 0, sizeof LogFont);
    CopyFaceName(LogFont, Name);
    LogFont.lfHeight = FontHeightForPoints(Size);
    LogFont.lfWeight = 400;
    LogFont.lfCharSet = 1; // DEFAULT_CHARSET
}

TSurface::TSurface(uint32_t W, uint32_t H) : TXif(W, H, true), Text(NewTextDevice(*this)) {}

TSurface::~TSurface() {
    if (Text) {
        // Held characters go out while their font is still selected, and only then is the font
        // handed back. The base class is destroyed after this body, so its cells are still there.
        Text->SetBatching(false);
        Text->ReleaseFont();
    }
}

void TSurface::SetTextDevice(std::unique_ptr<TTextDevice> Device) {
    if (Text) {
        Text->SetBatching(false);
        Text->ReleaseFont();
    }
    Text = std::move(Device);
    // The new device has no font selected and keeps its own records, so a style must be chosen
    // again. An open batch carries over.
    StyleIndex = -1;
    Chosen = -1;
    ChosenMetrics = nullptr;
    if (BatchDepth > 0) Text->SetBatching(true);
}

size_t TFontKeyHash::operator()(const TFontKey& Key) const {
    uint64_t h = 14695981039346656037ull; // FNV-1a
    for (uint8_t b : Key.Bytes)
        h = (h ^ b) * 1099511628211ull;
    return size_t(h);
}

void TSurface::MakeLogFont(TLogFont& LogFont, const TStyleFont& Font) {
    std::memset(&LogFont, 0, sizeof LogFont);
    CopyFaceName(LogFont, Font.Name);
    LogFont.lfHeight = FontHeightForPoints(Font.Size);
    // Bit 0 is bold, 1 italic, 2 underline, 3 strike-out: StyleBits 5 gives weight 700,
    // underlined, not italic.
    LogFont.lfWeight = (Font.StyleBits & 1) ? 700 : 400;
    LogFont.lfItalic = (Font.StyleBits >> 1) & 1;
    LogFont.lfUnderline = (Font.StyleBits >> 2) & 1;
    LogFont.lfStrikeOut = (Font.StyleBits >> 3) & 1;
    LogFont.lfCharSet = 1; // DEFAULT_CHARSET
}

// On failure the earlier choice stays in force. Font and colour are copied, so an edit to the
// chosen style goes unseen until another style is chosen or the font is released.
bool TSurface::Choose(int32_t Index) {
    if (Index == Chosen) return true;
    const TStyle* style = StyleAt(Index);
    if (!style || style->Kind != skChar) return false;
    Chosen = Index;
    MakeLogFont(ChosenFont, style->Font);
    ChosenColour = uint32_t(style->Font.Colour);
    ChosenMetrics = Text->Metrics(ChosenFont);
    return true;
}

void TSurface::Realize() {
    // With style 3 selected, choosing 5 and then 3 again costs no font change if nothing in
    // between needed the device.
    if (Chosen < 0 || Chosen == StyleIndex) return;
    StyleIndex = Chosen;
    ++DeviceQueries;
    Text->SwitchFont(ChosenFont, ChosenColour);
}

void TSurface::SelectStyle(int32_t Index) {
    // Both must match: after ChooseStyle(5) the device may still hold 3, yet SelectStyle(3) has to
    // move Chosen back.
    if (Index == StyleIndex && Index == Chosen) return;
    if (Choose(Index)) Realize();
}

void TSurface::ChooseStyle(int32_t Index) {
    Choose(Index);
}

void TSurface::ReleaseFont() {
    Text->ReleaseFont();
    StyleIndex = -1;
    Chosen = -1;
    ChosenMetrics = nullptr;
}

TTextExtent TSurface::MeasureText(const std::string& S) {
    // With no style chosen the device's font is unknown here, so its measurements are neither
    // looked up nor kept.
    TFontMetrics* known = Chosen >= 0 ? ChosenMetrics : nullptr;
    if (known && S.size() == 1) {
        // Unsigned, so bytes above 127 do not become negative indexes.
        const uint8_t c = uint8_t(S[0]);
        if (!known->CharKnown[c]) {
            Realize();
            ++DeviceQueries;
            known->Chars[c] = Text->MeasureText(S);
            known->CharKnown[c] = true;
        }
        return known->Chars[c];
    }
    if (known && S.size() <= TFontMetrics::MaxText) {
        auto found = known->Texts.find(S);
        if (found != known->Texts.end()) return found->second;
    }
    Realize();
    ++DeviceQueries;
    const TTextExtent extent = Text->MeasureText(S);
    // A full record still answers for the texts it holds; new ones go to the device each time.
    // Longer texts are never kept.
    if (known && S.size() <= TFontMetrics::MaxText && known->Texts.size() < TFontMetrics::MaxTexts)
        known->Texts.emplace(S, extent);
    return extent;
}

int32_t TSurface::TextAscent() {
    TFontMetrics* known = Chosen >= 0 ? ChosenMetrics : nullptr;
    // A separate flag, because 0 is a possible ascent.
    if (known && known->AscentKnown) return known->Ascent;
    Realize();
    ++DeviceQueries;
    const int32_t ascent = Text->TextAscent();
    if (known) {
        known->Ascent = ascent;
        known->AscentKnown = true;
    }
    return ascent;
}

void TSurface::DrawText(const std::string& S, int32_t X, int32_t Y) {
    if (S.empty()) return;
    Realize();
    Text->DrawText(S, X, Y);
}

void TSurface::DrawLines(std::string S, int32_t X, int32_t Y) {
    S.erase(std::remove(S.begin(), S.end(), '\n'), S.end());
    // The added return ends the last line too, so find always succeeds. "A\r\nB" draws A and B,
    // "A\r" draws A and a blank line, and "" draws one blank line.
    S += '\r';
    size_t start = 0;
    int64_t y = Y;
    while (start < S.size()) {
        const size_t end = S.find('\r', start);
        const std::string line = end == start ? std::string(1, ' ') : S.substr(start, end - start);
        start = end + 1;
        DrawText(line, X, int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)));
        y += TextHeight(line);
    }
}

// From (10, 0) to row 4 with XLeft 6 and XRight 14 the edges move by -1 and +1 a row: row 0 is
// empty, row 1 fills cells 9 and 10, row 4 fills 6 to 13.
void FillTrapezoid(tview& View, int32_t X0, int32_t Y0, int32_t XLeft, int32_t XRight, int32_t Y1,
                   TCell Value) {
    if (Y1 <= Y0) return;
    const double rows = double(Y1) - double(Y0);
    double left = X0, right = X0;
    const double stepLeft = (double(XLeft) - X0) / rows;
    const double stepRight = (double(XRight) - X0) / rows;
    // Rows outside the view are still stepped through, which keeps the edges right for the visible
    // ones. The 64-bit y lets the loop end when Y1 is INT32_MAX.
    for (int64_t y = Y0; y <= Y1; ++y, left += stepLeft, right += stepRight) {
        // nearbyint rounds to nearest with ties to even in the default mode.
        const double from = std::nearbyint(left);
        const double count = std::nearbyint(right - left);
        if (y < 0 || y >= int64_t(View.Height) || count <= 0) continue;
        // Clipped after rounding: a start of -3 with count 5 leaves cells 0 and 1.
        const double x0 = std::max(from, 0.0);
        const double x1 = std::min(from + count, double(View.Width));
        if (x1 <= x0) continue;
        View.MoveTo(int32_t(x0), int32_t(y));
        FillCells(Value, View.Cursor, int32_t(x1 - x0));
    }
}

// The deterministic text device.

void TFixedText::SelectFont(const TLogFont& F, uint32_t C) {
    Font = F;
    Colour = C;
    Selected = true;
}

void TFixedText::ReleaseFont() {
    // A zero height measures as 16, so text after a release is 16 high and not bold.
    Font = TLogFont{};
    Selected = false;
}

int32_t TFixedText::CharHeight() const {
    const int64_t h = std::abs(int64_t(Font.lfHeight));
    return h == 0 ? 16 : int32_t(std::min<int64_t>(h, 4096));
}

TTextExtent TFixedText::MeasureText(const std::string& S) {
    // At height 16 and weight 400, "AB" is 9 + 8 = 17 wide: 65 % 3 is 2 and 66 % 3 is 0.
    const int32_t h = CharHeight();
    int64_t w = 0;
    for (unsigned char c : S)
        w += Advance(c, h, Font.lfWeight > 400);
    return {int32_t(std::min<int64_t>(w, INT32_MAX)), h};
}

int32_t TFixedText::TextAscent() {
    return CharHeight() * 3 / 4;
}

TFontMetrics* TFixedText::Metrics(const TLogFont& F) {
    // Shared by all devices of this class. Map elements keep their address when the table grows,
    // so the pointers surfaces hold stay valid.
    static std::unordered_map<TFontKey, TFontMetrics, TFontKeyHash> Known;
    return &Known[TFontKey(F)];
}

void TFixedText::DrawText(const std::string& S, int32_t X, int32_t Y) {
    const int32_t h = CharHeight();
    // COLORREF 0x00BBGGRR to cell 0x00RRGGBB.
    const TCell cell = ((Colour & 0xFF) << 16) | (Colour & 0xFF00) | ((Colour >> 16) & 0xFF);
    // 64 bits, so a long text cannot wrap round. Spaces and characters beyond the 32-bit range are
    // not drawn but still advance x. An advance of 9 at x = 10 fills columns 10 to 17 and leaves
    // 18 as the gap.
    int64_t x = X;
    for (unsigned char c : S) {
        const int32_t adv = Advance(c, h, Font.lfWeight > 400);
        if (c != ' ' && x >= INT32_MIN && x + adv <= INT32_MAX)
            Target.FillRect(int32_t(x), Y, int32_t(x + adv - 2),
                            int32_t(std::min<int64_t>(int64_t(Y) + h - 1, INT32_MAX)), cell);
        x += adv;
    }
}
