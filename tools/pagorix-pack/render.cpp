// Composing a page natively with the reader's code.
#include "tools/pagorix-pack/render.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "reader/app/ReaderClass.h"
#include "reader/book/anchorz.h"
#include "reader/book/bookstyle.h"
#include "reader/book/loading.h"
#include "reader/imaging/class2d.h"
#include "reader/imaging/drawing.h"
#include "reader/imaging/surfaces.h"
#include "reader/pixels/imageclass.h"
#include "tools/pagorix-pack/fonts.h"

namespace {

// GDI's text as FreeType draws it (no smoothing: the reader asks for the
// default quality), with the faces metric-compatible with the system's.
class TFaceText : public TTextDevice {
  public:
    // Keeps references only, so the surface and the font library must outlive the device.
    TFaceText(TSurface& Target, TFontLibrary& Fonts) : Target(Target), Fonts(Fonts) {}
    void SelectFont(const TLogFont& F, uint32_t C) override {
        std::string Name(F.lfFaceName);
        // As in GDI, a negative height is the character height in pixels, so -12 gives 12. A
        // positive height is used as it stands, and 0 becomes 16.
        const int32_t Px = F.lfHeight < 0 ? -F.lfHeight : (F.lfHeight ? F.lfHeight : 16);
        try {
            Face = &Fonts.Face(Name, F.lfWeight > 400, F.lfItalic != 0, Px);
        } catch (const ETypesetError&) {
            // A face the library refuses is replaced by this one at the same size and style. The
            // second call is not guarded, so an error from it leaves SelectFont.
            Face = &Fonts.Face("Liberation Serif", F.lfWeight > 400, F.lfItalic != 0, Px);
        }
        Colour = C;
    }
    void ReleaseFont() override { Face = nullptr; }
    TTextExtent MeasureText(const std::string& S) override {
        TTextExtent E;
        if (!Face) return E;
        // Adds up the same advances by which DrawText moves its pen, so measured and drawn widths
        // agree.
        for (unsigned char C : S)
            E.cx += Face->Advance(Unicode(C));
        E.cy = Face->Ascent() + Face->Descent();
        return E;
    }
    int32_t TextAscent() override { return Face ? Face->Ascent() : 0; }
    void DrawText(const std::string& S, int32_t X, int32_t Y) override {
        if (!Face) return;
        // GDI colours hold red in the low byte and cells hold it in the high one, so red and blue
        // change places: 0x0000FF becomes 0xFF0000.
        const TCell Cell = (Colour & 0xFF) << 16 | (Colour & 0xFF00) | (Colour >> 16 & 0xFF);
        int32_t Pen = X;
        for (unsigned char C : S) {
            const TGlyphBitmap B = Face->Render(Unicode(C));
            for (int32_t R = 0; R < B.Height; ++R)
                for (int32_t K = 0; K < B.Width; ++K) {
                    // Cuts coverage at half: a pixel gets the full text colour or is left alone.
                    if (B.Coverage[size_t(R) * size_t(B.Width) + size_t(K)] < 128) continue;
                    const int64_t PX = int64_t(Pen) + B.Left + K;
                    // Y is the top of the line; adding the ascent gives the baseline, from which
                    // B.Top counts upwards. The sums are 64-bit, and pixels outside the surface
                    // are dropped, so text may run over an edge.
                    const int64_t PY = int64_t(Y) + Face->Ascent() - B.Top + R;
                    if (PX >= 0 && PY >= 0 && PX < int64_t(Target.Width) &&
                        PY < int64_t(Target.Height))
                        Target.SetCell(int32_t(PX), int32_t(PY), Cell);
                }
            Pen += Face->Advance(Unicode(C));
        }
    }

  private:
    // Bytes 0x80 to 0x9F are looked up in the table, so 0x80 gives 0x20AC; the others are their
    // own code points.
    static char32_t Unicode(unsigned char C) {
        static const char16_t High[32] = {
            0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
        return C >= 0x80 && C < 0xA0 ? char32_t(High[C - 0x80]) : char32_t(C);
    }
    TSurface& Target;
    TFontLibrary& Fonts;
    // Null until SelectFont and again after ReleaseFont; measuring then gives zeros and drawing
    // does nothing.
    TFace* Face = nullptr;
    uint32_t Colour = 0;
};

} // namespace

TRenderedPage RenderPage(const std::vector<uint8_t>& Bytes, int32_t Page, TFontLibrary& Fonts) {
    if (Styles.empty()) InitStyles();
    auto Source = std::make_unique<TMemFile>();
    Source->Write(Bytes.data(), int32_t(std::min<size_t>(Bytes.size(), INT32_MAX)));
    // Back to the start after writing, so that the loader reads from the first byte.
    Source->Seek(0);
    TBook Book;
    try {
        LoadBook(Book, std::move(Source));
    } catch (const std::exception& E) {
        throw ETypesetError(std::string("the book does not load: ") + E.what());
    }
    if (Page < 0 || Page >= Book.PageCount())
        throw ETypesetError("the book has pages 0 to " + std::to_string(Book.PageCount() - 1) +
                            "; there is no page " + std::to_string(Page));
    // The page shown: a spread starts at its left page.
    int32_t Shown = Page;
    if (Book.IsTwoPage() && Page >= Book.FirstSpreadPage)
        Shown = std::max(0, Book.SpreadStart(Page));
    // InSpreadZone, CurrentPage and FacingPage take no page number, so the chosen page has to be
    // stored before they are called.
    Book.PageIndex = Shown;
    const bool Spread = Book.IsTwoPage() && Book.InSpreadZone();
    // A page shown alone in a two-page book gets half the width: 500 of a BookWidth of 1000.
    const int32_t ViewWidth = Book.IsTwoPage() && !Spread ? Book.BookWidth / 2 : Book.BookWidth;

    // As the window composes: paper, frame, page(s), numbers.
    TXif Background(uint32_t(ViewWidth), uint32_t(Book.BookHeight), false);
    TImageItem* Paper = Book.BackgroundImage == -1 ? nullptr : ImageAt(Book.BackgroundImage);
    // A paper picture without width or height counts as none; the tiling loops step by its size
    // and would never end.
    if (!Paper || Paper->ImageWidth() == 0 || Paper->ImageHeight() == 0) {
        Background.Clear(0x00FFFFFF);
    } else {
        TXif& P = *Paper->Image;
        for (int64_t y = 0; y < int64_t(Background.Height); y += P.Height)
            for (int64_t x = 0; x < int64_t(Background.Width); x += P.Width)
                P.CopyTo(Background, int32_t(x), int32_t(y));
        // True for a spread: the right half of the paper is replaced by the left half put through
        // MirrorRows. A page shown alone keeps the plain tiling.
        if (Book.IsTwoPage() && ViewWidth == Book.BookWidth) {
            const int32_t Half = Book.BookWidth / 2;
            TXif Temp(uint32_t(Half), uint32_t(Book.BookHeight), false);
            Temp.GrabFrom(Background, 0, 0);
            Temp.MirrorRows();
            Temp.CopyTo(Background, Half, 0);
        }
    }
    TSurface Surface(uint32_t(ViewWidth), uint32_t(Book.BookHeight));
    Surface.SetTextDevice(std::make_unique<TFaceText>(Surface, Fonts));
    Surface.GlyphBlend = Book.GlyphBlend;
    Surface.GlyphKeyColour = Book.GlyphKeyColour & 0x00FFFFFF;
    T2D Links(ViewWidth, Book.BookHeight);
    Surface.LinkMap = &Links;
    // DrawPage and DrawLine are given no surface, so this is set before the first of them and
    // cleared while Surface still exists.
    PageSurface = &Surface;
    Background.CopyTo(Surface, 0, 0);
    const int32_t R = int32_t(Surface.Width) - 1, B = int32_t(Surface.Height) - 1;
    // On a surface 800 wide R is 799, so the spine line lies at 399 and 400, about the middle.
    if (Book.IsTwoPage() && Book.SpineLine != 0 && Book.InSpreadZone())
        Surface.FrameRect(R / 2, 0, R / 2 + 1, B, TCell(Book.SpineColour));
    Surface.FrameRect(0, 0, R, B, 0);
    TPage& Current = Book.CurrentPage();
    DrawPage(Book.LeftMargin, Book.TopMargin, Current, Book.ColumnWidth(), 0);
    // The facing column is placed from the right edge, so LeftMargin is the outer margin on both
    // sides: with a width of 1000, columns of 400 and a margin of 40, the columns start at 40 and
    // 560.
    if (Spread)
        if (TPage* Facing = Book.FacingPage())
            DrawPage(Book.BookWidth - Book.ColumnWidth() - Book.LeftMargin, Book.TopMargin, *Facing,
                     Book.ColumnWidth(), 0);
    // Pages 0 and 1 carry no number. Further on, the number starts halfway into the bottom margin.
    if (Book.PageIndex >= 2) {
        const int32_t Top = Book.BookHeight - Book.BottomMargin / 2;
        if (Book.IsTwoPage()) {
            const int32_t Half = Book.BookWidth / 2;
            auto Left = pagorix::NumberLine(Book.PageIndex, Book.DigitImages);
            int32_t Y = Top;
            DrawLine(0, *Left, Y, Half);
            auto Right = pagorix::NumberLine(Book.PageIndex + 1, Book.DigitImages);
            // Set again so that both numbers start at the same height, whatever the first DrawLine
            // left in Y.
            Y = Top;
            DrawLine(Half, *Right, Y, Book.BookWidth - Half);
        } else {
            auto Line = pagorix::NumberLine(Book.PageIndex, Book.DigitImages);
            int32_t Y = Top;
            DrawLine(0, *Line, Y, ViewWidth);
        }
    }
    // Has to come before the cells are read below, so that pending text is in the picture.
    Surface.FlushText();
    PageSurface = nullptr;

    TRenderedPage Out;
    Out.Shown = Shown;
    Out.Pages = Book.PageCount();
    Out.Picture.Width = ViewWidth;
    Out.Picture.Height = Book.BookHeight;
    Out.Picture.Cells.resize(size_t(ViewWidth) * size_t(Book.BookHeight));
    for (int32_t Y = 0; Y < Book.BookHeight; ++Y)
        for (int32_t X = 0; X < ViewWidth; ++X)
            Out.Picture.Cells[size_t(Y) * size_t(ViewWidth) + size_t(X)] =
                Surface.CellAt(X, Y) & 0x00FFFFFF;
    return Out;
}
