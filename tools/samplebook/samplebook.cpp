// samplebook: lays out the reader's sample book from the small markup in
// samples/reader/*.txt and writes the book resource with our book writer.
//
//   samplebook SOURCE.txt OUT.bin
//
// The book is a two-page book: the cover alone, then spreads of two
// columns. Lines are broken by an estimate of each style's mean character
// width (the reader measures again with its own fonts and justifies), and
// pages break when the column is full. The pictures (the harbour, an
// ornament, the page-number digits and the drop capitals) are drawn here.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/bookwriter/bookwriter.h"

namespace {

// Measured in the same units as the line heights and the estimated character widths, so Paragraph
// and AddLine compare them directly. Usable comes to 540 - 36 - 50 = 454, room for 23 body lines
// of 19.
constexpr int BookWidth = 760, BookHeight = 540, LeftMargin = 30, RightMargin = 410;
constexpr int TopMargin = 36, BottomMargin = 50;
constexpr int Column = BookWidth - LeftMargin - RightMargin; // 320
constexpr int Usable = BookHeight - TopMargin - BottomMargin;
// Serves both as the background of the small glyph canvases and as the writer's GlyphKeyColour, so
// the two must stay equal. The harbour starts from 0 instead and paints over every row.
constexpr uint32_t KeyWhite = 0x00FFFFFF;

// A 5 x 7 font for the digits and the drop capitals.
const std::map<char, std::vector<const char*>>& Font() {
    // Each glyph needs exactly seven rows of five characters, because Glyph indexes them without
    // checking. Only '#' paints.
    static const std::map<char, std::vector<const char*>> F = {
        {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
        {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
        {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
        {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
        {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
        {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
        {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
        {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    };
    return F;
}

// A pixel grid stored row by row from the top, cell (X, Y) at Y * W + X. Drawing has no layers: a
// later call overwrites an earlier one, so the order of calls decides what is in front.
struct Canvas {
    Canvas(uint32_t W, uint32_t H, uint32_t Fill) : W(W), H(H), Cells(size_t(W) * H, Fill) {}
    // Pixels outside the canvas are dropped, so shapes may run over an edge. The sign tests come
    // first because a negative value cast to uint32_t would turn into a huge one.
    void Set(int X, int Y, uint32_t C) {
        if (X >= 0 && Y >= 0 && uint32_t(X) < W && uint32_t(Y) < H) Cells[size_t(Y) * W + X] = C;
    }
    // Both corners are included: Fill(x, y, x + 8, y, C) paints nine pixels. Nothing is painted
    // when the second corner lies before the first.
    void Fill(int X1, int Y1, int X2, int Y2, uint32_t C) {
        for (int y = Y1; y <= Y2; ++y)
            for (int x = X1; x <= X2; ++x)
                Set(x, y, C);
    }
    // Each '#' becomes a Scale by Scale square, so a glyph covers 5 * Scale by 7 * Scale pixels
    // from (X, Y). The lookup uses at(), which throws for a character that Font lacks.
    void Glyph(char Ch, int X, int Y, int Scale, uint32_t C) {
        const auto& G = Font().at(Ch);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (G[r][c] == '#')
                    Fill(X + c * Scale, Y + r * Scale, X + c * Scale + Scale - 1,
                         Y + r * Scale + Scale - 1, C);
    }
    TBookImage Image(int Baseline) const {
        TBookImage I;
        I.Width = W;
        I.Height = H;
        I.Baseline = Baseline;
        I.Cells = Cells;
        return I;
    }
    uint32_t W, H;
    std::vector<uint32_t> Cells;
};

// Packs to 0x00RRGGBB, so Rgb(150, 110, 60) is 0x966E3C. Parts are not masked and must stay within
// 0 to 255, or they spill into their neighbours.
uint32_t Rgb(int R, int G, int B) {
    return uint32_t(R) << 16 | uint32_t(G) << 8 | uint32_t(B);
}

Canvas Harbour() {
    Canvas C(300, 150, 0);
    for (int y = 0; y < 90; ++y) // evening sky, light to warm
        C.Fill(0, y, 299, y, Rgb(60 + y, 80 + y, 150 - y / 2));
    // A filled disc of radius 14 (196 is 14 squared). Its lowest row is 84, clear of the sea that
    // starts at row 90.
    for (int y = -14; y <= 14; ++y)
        for (int x = -14; x <= 14; ++x)
            if (x * x + y * y <= 196) C.Set(220 + x, 70 + y, Rgb(250, 200, 90));
    for (int y = 90; y < 150; ++y)
        C.Fill(0, y, 299, y, Rgb(20, 50 + (y - 90) / 3, 90 + (y - 90) / 2));
    // Rows are 9 apart, and 9 * 7 = 63 leaves 3 modulo 20, so each row of dashes starts 3 pixels
    // further along: 12 at row 96, 15 at row 105.
    for (int y = 96; y < 150; y += 9) // waves
        for (int x = (y * 7) % 20; x < 300; x += 20)
            C.Fill(x, y, x + 8, y, Rgb(120, 160, 200));
    C.Fill(0, 100, 110, 149, Rgb(90, 86, 80)); // the quay
    for (int x = 0; x < 110; x += 12)
        C.Fill(x, 100, x, 149, Rgb(70, 66, 60));
    for (int i = 0; i < 4; ++i) { // lanterns on posts
        const int X = 12 + i * 28;
        C.Fill(X, 66, X + 1, 99, Rgb(40, 40, 40));
        C.Fill(X - 3, 58, X + 4, 66, Rgb(255, 210, 100));
    }
    C.Fill(150, 108, 200, 116, Rgb(170, 40, 30)); // a boat
    // The lower hull loses a pixel at each side per row, from 152..198 at row 116 to 157..193 at
    // row 121. It repaints row 116 of the upper hull.
    for (int i = 0; i < 6; ++i)
        C.Fill(152 + i, 116 + i, 198 - i, 116 + i, Rgb(120, 30, 20));
    C.Fill(174, 80, 175, 107, Rgb(60, 40, 30));
    // The sail widens by one pixel every two rows, which gives a slanted edge from the mast out to
    // x = 187.
    for (int i = 0; i < 24; ++i)
        C.Fill(176, 82 + i, 176 + i / 2, 82 + i, Rgb(235, 235, 225));
    return C;
}

Canvas Ornament() {
    Canvas C(120, 12, KeyWhite);
    // A zigzag with a period of 12 pixels: Y steps 5, 5, 6, 6, 7, 7 over six columns, then back 7,
    // 7, 6, 6, 5, 5.
    for (int x = 0; x < 120; ++x) {
        const int Y = 6 + ((x / 6) % 2 == 0 ? (x % 6) / 2 - 1 : 1 - (x % 6) / 2);
        C.Set(x, Y, Rgb(150, 110, 60));
    }
    C.Fill(58, 3, 61, 8, Rgb(180, 60, 40));
    return C;
}

// What the writer needs (S) beside what only the layout needs. The descent is not stored:
// Paragraph takes it as Height - Ascent, 4 for body text.
struct Style {
    TBookStyle S;
    int Height, Ascent; // of a line in this style
    double CharWidth;   // estimate for line breaking
};

// Fills one page at a time. Paragraph, Picture, Link and Gap make lines and pass them to AddLine,
// which starts a new page when the current one is full; finished pages go to the writer W. The
// page in progress stays in Page, so the caller must add the last one itself before W.Build.
class Layout {
  public:
    TBookWriter W;
    std::map<std::string, Style> Styles;
    std::map<char, int> Capitals; // drop capital letter -> image index
    int HarbourImage = 0, OrnamentImage = 0;
    TBookPage Page;
    // The sum of the heights of the lines in Page; it must change together with Page.Lines.
    int Used = 0;
    // The index of the page being filled, counting from 0. Anchors record it, so it has to advance
    // with each page handed over.
    int PageIndex = 0;

    Layout() {
        W.BookWidth = BookWidth;
        W.BookHeight = BookHeight;
        W.LeftMargin = LeftMargin;
        W.RightMargin = RightMargin;
        W.TopMargin = TopMargin;
        W.BottomMargin = BottomMargin;
        W.FirstSpreadPage = 1;
        W.SpineLine = 1;
        W.SpineColour = int32_t(Rgb(200, 196, 188));
        W.GlyphBlend = 255;
        W.GlyphKeyColour = KeyWhite;
        W.AddImage(Canvas(1, 1, KeyWhite).Image(1)); // index 0 is never drawn
        HarbourImage = W.AddImage(Harbour().Image(150));
        OrnamentImage = W.AddImage(Ornament().Image(12));
        // Only the index of '0' is kept in DigitImages, so the ten digits are added one after
        // another in ascending order. At scale 2 from (1, 1) a digit covers 10 by 14 pixels and
        // leaves a border of one.
        for (char D = '0'; D <= '9'; ++D) {
            Canvas C(12, 16, KeyWhite);
            C.Glyph(D, 1, 1, 2, Rgb(90, 90, 90));
            int I = W.AddImage(C.Image(16));
            if (D == '0') W.DigitImages = I;
        }
        // A further letter also needs a pattern in Font. At scale 3 from row 2 the glyph ends at
        // row 22, hence the baseline of 23.
        for (char L : {'A', 'T', 'W'}) {
            Canvas C(22, 26, KeyWhite);
            C.Glyph(L, 2, 2, 3, Rgb(150, 40, 30));
            Capitals[L] = W.AddImage(C.Image(23));
        }
        auto Add = [&](const std::string& Name, TBookStyle S, int H, int A, double CW) {
            Styles[Name] = Style{S, H, A, CW};
        };
        Add("body", {"Times New Roman", 0, 12, 0x00000000, 1, ""}, 19, 15, 7.2);
        Add("heading", {"Arial", 1, 18, 0x00703010, 1, ""}, 38, 28, 12.0);
        Add("quote", {"Times New Roman", 2, 12, 0x00505050, 1, ""}, 19, 15, 7.0);
        Add("note", {"Courier New", 0, 10, 0x00205020, 1, ""}, 17, 12, 8.0);
    }

    int StyleIndex(const TBookStyle& S) { return W.AddStyle(S); }

    // Hands the page over even when it has no lines, so two page breaks in a row give a blank
    // page.
    void NewPage() {
        W.AddPage(Page);
        Page = TBookPage{};
        Used = 0;
        ++PageIndex;
    }

    void AddLine(TBookLine L) {
        // With 443 used, a line of 19 would reach 462, above 454, and opens a new page. A line
        // taller than a whole page still goes on an empty one, which avoids adding blank pages in
        // front of it.
        if (Used + L.Height > Usable && !Page.Lines.empty()) NewPage();
        Used += L.Height;
        Page.Lines.push_back(std::move(L));
    }

    void Gap(int H) {
        // Space that does not fit is dropped, not carried over, so the next page does not open
        // with it.
        if (Used + H > Usable) return;
        TBookLine L;
        L.Height = H;
        AddLine(L);
    }

    static void Text(TBookLine& L, const std::string& S, int Style) {
        // One item per byte. The unsigned type matters: byte 0xE9 must become 0x00E9, not a
        // sign-extended 0xFFE9.
        for (unsigned char C : S)
            L.Items.push_back(TBookItem{uint16_t(C), uint16_t(Style)});
    }

    // A paragraph broken into lines, justified but for its last line.
    void Paragraph(const std::string& Body, const Style& St, uint8_t Align, int Capital = -1) {
        const int Index = StyleIndex(St.S);
        std::istringstream Words(Body);
        std::vector<std::string> All;
        for (std::string Wd; Words >> Wd;)
            All.push_back(Wd);
        size_t I = 0;
        bool First = true;
        while (I < All.size()) {
            TBookLine L;
            L.Height = St.Height;
            L.Ascent = St.Ascent;
            L.Descent = St.Height - St.Ascent;
            double Width = 0;
            if (First && Capital >= 0) {
                // The second field of an item is the style index for text, but a fixed 2 for a
                // drop capital and 1 for a picture.
                L.Items.push_back(TBookItem{uint16_t(Capital), 2});
                // The 22 pixel image plus 2 of space. It cuts the first body line from 44
                // characters to 41: 24 + 41 * 7.2 = 319.2, within 320.
                Width += 24;
                L.Height = 28;
                L.Ascent = 24;
                L.Descent = 4;
            }
            std::string Line;
            while (I < All.size()) {
                // The width of the whole line with the next word and its space, not of that word
                // alone; Width holds just the drop capital's share.
                const double Next =
                    (Line.size() + (Line.empty() ? 0 : 1) + All[I].size()) * St.CharWidth;
                // The first word is taken whatever its width, so every line uses up at least one
                // word and the outer loop ends.
                if (!Line.empty() && Width + Next > Column) break;
                Line += (Line.empty() ? "" : " ") + All[I++];
            }
            if (Line.empty()) Line = All[I++]; // one word longer than the column
            const bool Last = I >= All.size();
            // Justifying the last line would stretch its few words across the column, so 3 becomes
            // 0 there. Other alignments stay as given.
            L.Align = (Align == 3 && Last) ? 0 : Align;
            // The space at which the line was broken is kept at its end. The width estimate leaves
            // it out.
            Text(L, Line + (Last ? "" : " "), Index);
            AddLine(L);
            First = false;
        }
        Gap(6);
    }

    // Height must be the image's own height, which is also its baseline, so the picture stands
    // wholly above the line's baseline with 5 units of space on each side: the harbour takes a
    // line of 160.
    void Picture(int Image, int Height) {
        TBookLine L;
        L.Align = 2;
        L.Height = Height + 10;
        L.Ascent = Height + 5;
        L.Descent = 5;
        L.Items.push_back(TBookItem{uint16_t(Image), 1});
        AddLine(L);
    }

    // The target is part of the style, so links to different targets need different styles. The
    // label stays on one line, whatever its length.
    void Link(const std::string& Target, const std::string& Label) {
        TBookStyle S{"Arial", 4, 12, 0x00EE0000, 1, Target}; // underlined, link blue
        const int Index = StyleIndex(S);
        TBookLine L;
        L.Height = 20;
        L.Ascent = 15;
        L.Descent = 5;
        Text(L, Label, Index);
        AddLine(L);
    }
};

std::string Trim(const std::string& S) {
    // Both searches fail together on blank text, so testing A is enough. Stripping '\r' lets files
    // with Windows line ends work.
    const size_t A = S.find_first_not_of(" \t\r"), B = S.find_last_not_of(" \t\r");
    return A == std::string::npos ? "" : S.substr(A, B - A + 1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: samplebook SOURCE.txt OUT.bin\n";
        return 2;
    }
    std::ifstream In(argv[1]);
    if (!In) {
        std::cerr << "samplebook: cannot read " << argv[1] << "\n";
        return 1;
    }
    Layout B;
    std::string Para;
    int ParaCapital = -1;
    // Ends the paragraph being gathered, if there is one. Each branch below that adds something
    // else calls it first, to keep the order of the source and to give the text its place before
    // the page can change.
    auto Flush = [&] {
        if (!Para.empty()) B.Paragraph(Para, B.Styles["body"], 3, ParaCapital);
        Para.clear();
        ParaCapital = -1;
    };
    try {
        for (std::string Raw; std::getline(In, Raw);) {
            const std::string L = Trim(Raw);
            // Skipped before anything else, so a comment line inside a paragraph does not split
            // it.
            if (!L.empty() && L[0] == '#') continue;
            // Matches only at the start of the line. Fields are recognised anywhere in the source,
            // and a repeated one replaces the earlier value.
            auto Header = [&](const char* Key, std::string& Field) {
                const std::string K = std::string(Key) + ":";
                if (L.rfind(K, 0) != 0) return false;
                Field = Trim(L.substr(K.size()));
                return true;
            };
            if (Header("title", B.W.Title) || Header("author", B.W.Author) ||
                Header("publisher", B.W.Publisher) || Header("edition", B.W.Edition))
                continue;
            if (L.empty()) {
                Flush();
                continue;
            }
            if (L == "---") {
                Flush();
                B.NewPage();
            } else if (L.rfind("= ", 0) == 0) {
                Flush();
                B.Paragraph(L.substr(2), B.Styles["heading"], 2);
            } else if (L.rfind("> ", 0) == 0) {
                Flush();
                B.Paragraph(L.substr(2), B.Styles["quote"], 2);
            } else if (L.rfind("! ", 0) == 0) {
                Flush();
                B.Paragraph(L.substr(2), B.Styles["note"], 0);
            } else if (L[0] == '@') {
                Flush();
                // Flushing first matters here: the pending paragraph may run on to a new page and
                // change PageIndex.
                B.W.AddAnchor(L.substr(1), B.PageIndex);
            } else if (L.rfind("-> ", 0) == 0) {
                Flush();
                const std::string Rest = L.substr(3);
                const size_t Sp = Rest.find(' ');
                // "-> target Some label" splits at the first space. Without a space the target
                // doubles as the label.
                B.Link(Rest.substr(0, Sp), Sp == std::string::npos ? Rest : Rest.substr(Sp + 1));
            } else if (L == "[picture]") {
                Flush();
                B.Picture(B.HarbourImage, 150);
            } else if (L == "[ornament]") {
                Flush();
                B.Picture(B.OrnamentImage, 12);
            } else if (L[0] == '*' && L.size() > 1 && B.Capitals.count(L[1])) {
                Flush();
                ParaCapital = B.Capitals[L[1]];
                Para = L.substr(2);
            } else {
                Para += (Para.empty() ? "" : " ") + L;
            }
        }
        Flush();
        // The last page is still in Page, as NewPage runs only on overflow or at "---". It has to
        // be added after the flush and before Build.
        B.W.AddPage(B.Page);
        const std::vector<uint8_t> Bytes = B.W.Build();
        std::ofstream Out(argv[2], std::ios::binary);
        Out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
        // Covers a failed open too, since writing to a stream that did not open leaves it in a
        // failed state.
        if (!Out) {
            std::cerr << "samplebook: cannot write " << argv[2] << "\n";
            return 1;
        }
    } catch (const std::exception& E) {
        std::cerr << "samplebook: " << E.what() << "\n";
        return 1;
    }
    return 0;
}
