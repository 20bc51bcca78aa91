// Set pages to book items, glyph pictures and styles.
#include "tools/pagorix-pack/bookout.h"

#include <algorithm>
#include <map>
#include <thread>
#include <tuple>

#include "base/ascii.h"

namespace {

// Turns a typeset book into the numbered images, styles, anchors and pages of a TBookWriter. Run
// copies the settings, adds the pictures, background and page-number digits, then the anchors, and
// last walks the pages, where items become pairs of a value (image number, character code or
// anchor number) and a style number. Glyph and space pictures, text styles and linked picture
// styles are made on first use and found again through maps. With SystemText on, unraised text
// goes out as character codes with font styles; otherwise it goes out as ready-drawn pictures.
TBookImage ToImage(const TPicture& P, int32_t Baseline, uint8_t Overlap) {
    TBookImage I;
    I.Width = uint32_t(P.Width);
    I.Height = uint32_t(P.Height);
    I.Cells = P.Cells;
    I.Baseline = Baseline;
    I.Overlap = Overlap;
    return I;
}

// Blends each 8-bit channel by coverage A and rounds to nearest: 255 gives Ink exactly, 0 gives
// Paper. Black on white at A = 128 gives (0 * 128 + 255 * 127 + 127) / 255 = 127.
uint32_t Mix(uint32_t Ink, uint32_t Paper, uint32_t A) {
    auto M = [A](uint32_t I, uint32_t P) { return (I * A + P * (255 - A) + 127) / 255; };
    return M(Ink >> 16 & 0xFF, Paper >> 16 & 0xFF) << 16 |
           M(Ink >> 8 & 0xFF, Paper >> 8 & 0xFF) << 8 | M(Ink & 0xFF, Paper & 0xFF);
}

// Swaps the red and blue bytes, so 0x112233 becomes 0x332211, the byte order of a Windows
// COLORREF.
int32_t ColourRef(uint32_t Rgb) {
    return int32_t((Rgb & 0xFF) << 16 | (Rgb & 0xFF00) | (Rgb >> 16 & 0xFF));
}

// Holds references to the set book and the font library, so both must outlive it. One object
// serves one Run, which moves the finished book out of W.
class TWriter {
  public:
    TWriter(const TSetBook& Book, TFontLibrary& Fonts)
        : Book(Book), Fonts(Fonts), S(Book.Settings) {}

    TBookWriter Run(TBookStats* Stats);

  private:
    TFace& Face(const TTextStyle& T) {
        return Fonts.Face(T.Font.Family, T.Font.Bold, T.Font.Italic, PixelsForPoints(T.Font.Size));
    }
    // The picture of glyph C of style Style with advance Width.
    uint16_t GlyphPicture(uint16_t Style, char32_t C, int32_t Width);
    uint16_t SpacePicture(uint16_t Style, int32_t Width);
    uint16_t PictureStyle(const std::string& Link, bool Keyed);
    uint16_t TextStyle(uint16_t Style);
    // Page items store image numbers in 16 bits, so 65535 is the last usable one. Pictures of
    // every kind pass through here, and the check stops a number from wrapping round to another
    // image.
    uint16_t Image(const TBookImage& I) {
        const int32_t N = W.AddImage(I);
        if (N > 0xFFFF) throw ETypesetError("the book has more pictures than the format can index");
        return uint16_t(N);
    }
    void Decorate(TPicture& P, const TTextStyle& T, TFace& F, int32_t Baseline, int32_t Width);

    const TSetBook& Book;
    TFontLibrary& Fonts;
    const TBookSettings& S;
    TBookWriter W;
    // The advance is part of the key because it sets the picture's width and overlap: the same
    // letter set at two widths needs two pictures.
    std::map<std::tuple<uint16_t, char32_t, int32_t>, uint16_t> Glyphs;
    std::map<std::pair<uint16_t, int32_t>, uint16_t> Spaces;
    std::map<std::pair<std::string, bool>, uint16_t> PictureStyles;
    std::map<uint16_t, uint16_t> TextStyles;
    std::vector<uint16_t> PictureIndex;
    size_t GlyphCount = 0;
};

// Draws underline and strike-out straight into the cells in the full text colour. Rows outside the
// picture are skipped, and the rule ends at Width even if the picture is wider. The strike sits
// three tenths of the ascent above the baseline: an ascent of 20 puts it 6 rows up.
void TWriter::Decorate(TPicture& P, const TTextStyle& T, TFace& F, int32_t Baseline,
                       int32_t Width) {
    auto Row = [&](int32_t Y, int32_t Thick) {
        for (int32_t K = 0; K < Thick; ++K) {
            const int32_t R = Y + K;
            if (R < 0 || R >= P.Height) continue;
            for (int32_t X = 0; X < std::min(Width, P.Width); ++X)
                P.Cells[size_t(R) * size_t(P.Width) + size_t(X)] = T.Colour;
        }
    };
    if (T.Underline) Row(Baseline + F.UnderlinePosition(), F.UnderlineThickness());
    if (T.Strike) Row(Baseline - F.Ascent() * 3 / 10, F.UnderlineThickness());
}

uint16_t TWriter::GlyphPicture(uint16_t Style, char32_t C, int32_t Width) {
    const auto Key = std::make_tuple(Style, C, Width);
    const auto It = Glyphs.find(Key);
    if (It != Glyphs.end()) return It->second;
    const TTextStyle& T = Book.Styles[Style];
    TFace& F = Face(T);
    const TGlyphBitmap B = F.Render(C);
    const int32_t Baseline = F.Ascent() + T.Raise;
    const int32_t Height = std::max(1, Baseline + F.Descent());
    // The picture grows when the ink reaches past the advance. With Width 10, Left 2 and a bitmap
    // 11 wide, Full is 13, and the extra 3 columns are recorded below as Overlap.
    const int32_t Full = std::max({Width, B.Left + B.Width, 1});
    TPicture P;
    P.Width = Full;
    P.Height = Height;
    P.Cells.assign(size_t(Full) * size_t(Height), S.Paper);
    for (int32_t Y = 0; Y < B.Height; ++Y) {
        const int32_t Row = Baseline - B.Top + Y;
        if (Row < 0 || Row >= Height) continue;
        for (int32_t X = 0; X < B.Width; ++X) {
            // Left may be negative; ink to the left of the origin is cut off here, since the
            // picture starts at column 0.
            const int32_t Col = B.Left + X;
            if (Col < 0 || Col >= Full) continue;
            const uint8_t A = B.Coverage[size_t(Y) * size_t(B.Width) + size_t(X)];
            if (A) P.Cells[size_t(Row) * size_t(Full) + size_t(Col)] = Mix(T.Colour, S.Paper, A);
        }
    }
    // Drawn after the glyph, so the rules cover its pixels. Passing Width rather than Full keeps
    // them out of the overlap columns.
    Decorate(P, T, F, Baseline, Width);
    const uint8_t Overlap = uint8_t(std::clamp(Full - Width, 0, 255));
    const uint16_t N = Image(ToImage(P, Baseline, Overlap));
    ++GlyphCount;
    Glyphs[Key] = N;
    return N;
}

// A plain space needs only one row of paper colour. An underlined or struck one gets the height
// and baseline of its font, so that its rule lines up with those of the glyphs beside it.
uint16_t TWriter::SpacePicture(uint16_t Style, int32_t Width) {
    const auto Key = std::make_pair(Style, Width);
    const auto It = Spaces.find(Key);
    if (It != Spaces.end()) return It->second;
    const TTextStyle& T = Book.Styles[Style];
    TPicture P;
    P.Width = std::max(1, Width);
    int32_t Baseline = 1;
    if (T.Underline || T.Strike) {
        TFace& F = Face(T);
        Baseline = F.Ascent() + T.Raise;
        P.Height = Baseline + F.Descent();
        P.Cells.assign(size_t(P.Width) * size_t(P.Height), S.Paper);
        Decorate(P, T, F, Baseline, P.Width);
    } else {
        P.Height = 1;
        P.Cells.assign(size_t(P.Width), S.Paper);
    }
    const uint16_t N = Image(ToImage(P, Baseline, 0));
    Spaces[Key] = N;
    return N;
}

// Without a link the fixed style numbers 1 and 2 serve and nothing is added. Each pair of link and
// keying gets one style of its own; Kind is a separate numbering, where 2 is unkeyed and 4 is
// keyed.
uint16_t TWriter::PictureStyle(const std::string& Link, bool Keyed) {
    if (Link.empty()) return Keyed ? 2 : 1;
    const auto Key = std::make_pair(Link, Keyed);
    const auto It = PictureStyles.find(Key);
    if (It != PictureStyles.end()) return It->second;
    TBookStyle St;
    St.Kind = Keyed ? 4 : 2;
    St.LinkText = Link;
    const uint16_t N = uint16_t(W.AddStyle(St));
    PictureStyles[Key] = N;
    return N;
}

uint16_t TWriter::TextStyle(uint16_t Style) {
    const auto It = TextStyles.find(Style);
    if (It != TextStyles.end()) return It->second;
    const TTextStyle& T = Book.Styles[Style];
    TBookStyle St;
    St.Kind = 1;
    St.FontName = SystemFaceName(T.Font.Family);
    St.StyleBits = uint8_t((T.Font.Bold ? 1 : 0) | (T.Font.Italic ? 2 : 0) | (T.Underline ? 4 : 0) |
                           (T.Strike ? 8 : 0));
    St.Size = T.Font.Size;
    St.Colour = ColourRef(T.Colour);
    St.LinkText = T.Link;
    const uint16_t N = uint16_t(W.AddStyle(St));
    TextStyles[Style] = N;
    return N;
}

TBookWriter TWriter::Run(TBookStats* Stats) {
    W.Title = S.Title;
    W.Author = S.Author;
    W.Publisher = S.Publisher;
    W.Edition = S.Edition;
    const int32_t Page = S.PageWidth;
    W.BookWidth = S.Spreads ? 2 * Page : Page;
    W.BookHeight = S.PageHeight;
    W.LeftMargin = S.Spreads ? S.MarginOuter : S.MarginInner;
    W.TopMargin = S.MarginTop;
    // The right margin is whatever the left margin and the column leave. For a spread of two
    // 600-pixel pages with an outer margin of 60 and a column of 480, it is 1200 - 60 - 480 = 660,
    // which takes in the whole right-hand page.
    W.RightMargin = W.BookWidth - W.LeftMargin - Book.ColumnWidth;
    W.BottomMargin = S.MarginBottom;
    W.FirstSpreadPage = S.Spreads ? S.FirstSpreadPage : 0;
    W.SpineLine = S.SpineLine ? 1 : 0;
    W.SpineColour = int32_t(S.SpineColour);
    W.GlyphBlend = S.GlyphBlend;
    // Glyph and space pictures are filled with S.Paper before drawing, so the key colour must be
    // that same value for their background to count as keyed.
    W.GlyphKeyColour = S.Paper;

    // Pictures first, in the set book's order (0 is the cover).
    for (const TSetPicture& P : Book.Pictures)
        PictureIndex.push_back(Image(ToImage(P.Picture, P.Baseline, 0)));
    if (!S.Background.empty()) {
        TPicture Paper = LoadPicture(S.Background, S.Paper);
        W.BackgroundImage = Image(ToImage(Paper, 0, 0));
    }
    // The digits of the page numbers.
    {
        TTextStyle T;
        T.Font = S.Body;
        T.Font.Size = std::max(5, S.Body.Size - 1);
        T.Colour = S.Ink;
        TFace& F = Face(T);
        const int32_t Baseline = F.Ascent() * 2 / 3;
        int32_t First = -1;
        for (char32_t D = '0'; D <= '9'; ++D) {
            const TGlyphBitmap B = F.Render(D);
            const int32_t Width = F.Advance(D);
            TPicture P;
            P.Width = std::max(1, Width);
            P.Height = F.Ascent() + F.Descent();
            P.Cells.assign(size_t(P.Width) * size_t(P.Height), S.Paper);
            for (int32_t Y = 0; Y < B.Height; ++Y)
                for (int32_t X = 0; X < B.Width; ++X) {
                    const int32_t R = F.Ascent() - B.Top + Y, C = B.Left + X;
                    const uint8_t A = B.Coverage[size_t(Y) * size_t(B.Width) + size_t(X)];
                    if (R >= 0 && R < P.Height && C >= 0 && C < P.Width && A)
                        P.Cells[size_t(R) * size_t(P.Width) + size_t(C)] = Mix(S.Ink, S.Paper, A);
                }
            // Only the number of the picture for 0 is kept, so the digits are added in ascending
            // order with no other image between them.
            const int32_t N = Image(ToImage(P, Baseline, 0));
            if (First < 0) First = N;
        }
        W.DigitImages = First;
    }
    // Page items refer to anchors by their number in the set book, so they are added in that order
    // with none skipped.
    for (const TSetAnchor& A : Book.Anchors)
        W.AddAnchor(A.Name, A.Page);

    for (const TSetPage& P : Book.Pages) {
        TBookPage Out;
        for (const TSetLine& L : P.Lines) {
            TBookLine BL;
            BL.Height = L.Height;
            BL.Ascent = L.Ascent;
            BL.Descent = L.Descent;
            BL.LeftIndent = L.LeftIndent;
            BL.RightIndent = L.RightIndent;
            BL.Align = L.Align;
            for (const TSetItem& I : L.Items) {
                switch (I.Kind) {
                case TSetItem::ikGlyph: {
                    const TTextStyle& T = Book.Styles[I.Style];
                    // TextStyle passes on no raise, so raised glyphs are drawn as pictures even
                    // when SystemText is on.
                    if (S.SystemText && T.Raise == 0) {
                        const uint8_t Code = AnsiCode(I.Char == 0xA0 ? U' ' : I.Char);
                        if (!Code)
                            throw ETypesetError("the character U+" +
                                                std::to_string(uint32_t(I.Char)) +
                                                " has no code in the system text's character set");
                        // A no-break space goes out as code 31, distinct from the 32 written for
                        // an ordinary space.
                        BL.Items.push_back(
                            {I.Char == 0xA0 ? uint16_t(31) : uint16_t(Code), TextStyle(I.Style)});
                    } else {
                        BL.Items.push_back(
                            {GlyphPicture(I.Style, I.Char, I.Width), PictureStyle(T.Link, true)});
                    }
                    break;
                }
                case TSetItem::ikSpace:
                    if (S.SystemText)
                        BL.Items.push_back({32, TextStyle(I.Style)});
                    else
                        BL.Items.push_back({SpacePicture(I.Style, I.Width),
                                            PictureStyle(Book.Styles[I.Style].Link, true)});
                    break;
                case TSetItem::ikPicture: {
                    const TSetPicture& Pic = Book.Pictures[size_t(I.Picture)];
                    BL.Items.push_back(
                        {PictureIndex[size_t(I.Picture)], PictureStyle("", Pic.Keyed)});
                    break;
                }
                case TSetItem::ikAnchor:
                    BL.Items.push_back({uint16_t(I.Anchor), 3});
                    break;
                case TSetItem::ikPageNumber: {
                    // A space selects the number's font; style 4 draws it.
                    TTextStyle T = Book.Styles[I.Style];
                    BL.Items.push_back({32, TextStyle(I.Style)});
                    BL.Items.push_back({uint16_t(I.Anchor), 4});
                    (void)T;
                    break;
                }
                }
            }
            int32_t Width = 0;
            for (const TSetItem& I : L.Items)
                Width += I.Width;
            BL.Width = Width;
            Out.Lines.push_back(std::move(BL));
        }
        W.AddPage(Out);
    }
    // GlyphCount rises only when GlyphPicture draws something new, so spaces, digits and reused
    // glyphs are not in it. The background is not counted among the pictures either.
    if (Stats) {
        Stats->GlyphPictures = GlyphCount;
        Stats->Pictures = Book.Pictures.size();
        Stats->Styles = W.Styles().size();
    }
    // W is a member, so a plain return would copy the whole book; the move leaves this writer
    // spent.
    return std::move(W);
}

} // namespace

// Matching ignores ASCII case, and a family not listed is returned with its spelling unchanged.
std::string SystemFaceName(const std::string& Family) {
    const std::string L = LowerCaseAscii(Family);
    if (L == "liberation serif" || L == "serif" || L == "times") return "Times New Roman";
    if (L == "liberation sans" || L == "sans" || L == "helvetica") return "Arial";
    if (L == "liberation mono" || L == "mono" || L == "courier") return "Courier New";
    return Family;
}

// Returns the Windows-1252 code, or 0 for a character that has none, which Run turns into an
// error. ASCII and U+00A0 to U+00FF map to themselves.
uint8_t AnsiCode(char32_t C) {
    if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) return uint8_t(C);
    static const char32_t High[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // The position in the table gives the code: U+20AC at 0 becomes 0x80, U+2014 at 23 becomes
    // 0x97. The zeros mark codes without a character.
    for (int I = 0; I < 32; ++I)
        if (High[I] == C && C) return uint8_t(0x80 + I);
    return 0;
}

TBookWriter WriteBook(const TSetBook& Book, TFontLibrary& Fonts, TBookStats* Stats,
                      unsigned Threads) {
    TWriter W(Book, Fonts);
    TBookWriter Out = W.Run(Stats);
    Out.FitBlockSizes = true;
    // Zero asks for one thread per hardware thread. hardware_concurrency may itself return 0 when
    // the count is unknown, hence the minimum of 1.
    Out.Threads = Threads ? Threads : std::max(1u, std::thread::hardware_concurrency());
    return Out;
}
