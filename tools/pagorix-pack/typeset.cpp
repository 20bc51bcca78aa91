// The typesetter: blocks to atoms, atoms to broken lines, lines to pages.
#include "tools/pagorix-pack/typeset.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <tuple>

#include "base/ascii.h"
#include "base/weblink.h"
#include "tools/pagorix-pack/hyphenate.h"
#include "tools/pagorix-pack/linebreak.h"

// The order TSetter::StyleIndex sorts by. Two styles that compare equal share one index, so a
// field left out of both tuples would merge styles that differ only in it.
bool TTextStyle::operator<(const TTextStyle& O) const {
    return std::tie(Font.Family, Font.Size, Font.Bold, Font.Italic, Colour, Underline, Strike,
                    Raise, Link) < std::tie(O.Font.Family, O.Font.Size, O.Font.Bold, O.Font.Italic,
                                            O.Colour, O.Underline, O.Strike, O.Raise, O.Link);
}

// Indents are not counted. SetLines uses the sum to find the room left to justify, and Table to
// place a cell's line in its column.
int32_t TSetLine::Width() const {
    int32_t W = 0;
    for (const TSetItem& I : Items)
        W += I.Width;
    return W;
}

TFaceMetrics& TLibraryFonts::Metrics(const TFontSpec& F) {
    return Library.Face(F.Family, F.Bold, F.Italic, PixelsForPoints(F.Size));
}

// The size comes from Pixels alone and F.Size is not looked at, which lets a caller render a trial
// letter at 100 pixels whatever the font's point size.
TGlyphBitmap TLibraryFonts::Render(const TFontSpec& F, int32_t Pixels, char32_t C) {
    return Library.Face(F.Family, F.Bold, F.Italic, Pixels).Render(C);
}

// One metrics object per point size; family, bold and italic make no difference here. Widths holds
// advances for 11 points and is scaled when a size is first asked for: 6 becomes 12 at 22 points.
// A width changed after that does not reach the sizes already made.
TFaceMetrics& TFixedFonts::Metrics(const TFontSpec& F) {
    auto& M = BySize[F.Size];
    if (!M) {
        const int32_t Px = PixelsForPoints(F.Size);
        M = std::make_unique<TFixedMetrics>(std::max(1, Px / 2), Px * 3 / 4, Px / 4);
        for (const auto& [C, W] : Widths)
            M->Widths[C] = W * F.Size / 11;
    }
    return *M;
}

// Each character is a solid block standing on the baseline, half as wide as the size and three
// quarters as high: 16 pixels give 8 x 12, with Top 12.
TGlyphBitmap TFixedFonts::Render(const TFontSpec&, int32_t Pixels, char32_t) {
    TGlyphBitmap B;
    B.Width = std::max(1, Pixels / 2);
    B.Height = std::max(1, Pixels * 3 / 4);
    B.Top = B.Height;
    B.Coverage.assign(size_t(B.Width) * size_t(B.Height), 255);
    return B;
}

namespace {

constexpr int32_t Unit = 16; // break items are in 1/16 pixel

char32_t NextCodepoint(const std::string& S, size_t& I) {
    const unsigned char C = S[I];
    auto More = [&](size_t K) { return I + K < S.size() ? uint32_t(S[I + K] & 0x3F) : 0u; };
    char32_t R;
    size_t N;
    if (C < 0x80) {
        R = C;
        N = 1;
    } else if ((C >> 5) == 6) {
        R = (C & 0x1F) << 6 | More(1);
        N = 2;
    } else if ((C >> 4) == 14) {
        R = (C & 0x0F) << 12 | More(1) << 6 | More(2);
        N = 3;
    } else if ((C >> 3) == 30) {
        R = (C & 0x07) << 18 | More(1) << 12 | More(2) << 6 | More(3);
        N = 4;
    } else {
        R = 0xFFFD;
        N = 1;
    }
    I = std::min(S.size(), I + N);
    return R;
}

// The inverse of NextCodepoint, in one to four bytes. SetLines measures how much the string grew
// to know how many bytes a letter took.
void AppendUtf8(std::string& S, char32_t C) {
    if (C < 0x80) {
        S.push_back(char(C));
    } else if (C < 0x800) {
        S.push_back(char(0xC0 | C >> 6));
        S.push_back(char(0x80 | (C & 0x3F)));
    } else if (C < 0x10000) {
        S.push_back(char(0xE0 | C >> 12));
        S.push_back(char(0x80 | ((C >> 6) & 0x3F)));
        S.push_back(char(0x80 | (C & 0x3F)));
    } else {
        S.push_back(char(0xF0 | C >> 18));
        S.push_back(char(0x80 | ((C >> 12) & 0x3F)));
        S.push_back(char(0x80 | ((C >> 6) & 0x3F)));
        S.push_back(char(0x80 | (C & 0x3F)));
    }
}

// What a paragraph is made of before its lines are known. AddRuns and AddText produce atoms,
// SetLines turns them into the items of lines. Picture and Anchor are indexes into the book's
// lists, with -1 for none.
struct TAtom {
    enum TKind : uint8_t { akGlyph, akSpace, akBreak, akAnchor, akPicture } Kind = akGlyph;
    uint16_t Style = 0;
    char32_t Char = 0;
    // In whole pixels. For a glyph it already includes the kerning towards the next glyph; breaks
    // and anchors leave it at 0.
    int32_t Width = 0;
    int32_t Picture = -1;
    int32_t Anchor = -1;
    int32_t Note = -1; // a footnote mark's note
    int Line = 0;
};

// The smallest piece Paginate moves: the lines inside one flow are not parted. A paragraph makes
// one flow per line so that a page can end inside it, while a contents entry is a single flow.
struct TFlow {
    std::vector<TSetLine> Lines;
    // Para is -1 outside paragraphs. Index counts from 0, so the last line has Index == Count - 1;
    // Paginate finds widows and orphans by these three.
    int Para = -1, Index = 0, Count = 1;
    int Group = -1;       // lines of one group stay on one page
    bool Keep = false;    // stays with the next flow
    bool NewPage = false; // starts a page
    bool Space = false;   // vertical space, dropped at a page's head
    // Indexes into NoteLines of the notes marked in these lines, filled in by Run once the
    // chapter's blocks are set.
    std::vector<int32_t> Notes;
    // Adds ascent and descent just as FinishPage does. The two must agree, or a page judged to fit
    // would come out at another height.
    int32_t Height() const {
        int32_t H = 0;
        for (const TSetLine& L : Lines)
            H += L.Ascent + L.Descent;
        return H;
    }
};

// Builds one book. Run sets the chapters into flows, which collects styles, pictures, anchors,
// notes and contents entries in Book, and then paginates the contents and the chapters in reading
// order. File and Folder belong to the chapter being set and feed messages, footnote keys and
// picture paths, so they must be right before its blocks are set.
class TSetter {
  public:
    explicit TSetter(const TTypesetInput& In) : In(In), S(In.Settings) {
        Book.Settings = S;
        const int32_t Page = S.PageWidth;
        // With the default settings the column is 380 - 30 - 36 = 314 pixels wide, and the text
        // area 540 - 38 - 46 = 456 high.
        Book.ColumnWidth = Page - S.MarginInner - S.MarginOuter;
        Book.TextHeight = S.PageHeight - S.MarginTop - S.MarginBottom;
        if (Book.ColumnWidth < 40 || Book.TextHeight < 40)
            throw ETypesetError("the margins leave no room for text (" +
                                std::to_string(Book.ColumnWidth) + " x " +
                                std::to_string(Book.TextHeight) + " pixels)");
        // This must come before the first AddPicture, since Run puts the cover into slot 0 and
        // everything else gets the indexes after it.
        Book.Pictures.push_back({}); // image 0: the cover, or a blank
        Book.Pictures[0].Picture.Width = Book.Pictures[0].Picture.Height = 1;
        Book.Pictures[0].Picture.Cells = {S.Paper};
        Book.Pictures[0].Keyed = true;
        BodyPx = PixelsForPoints(S.Body.Size);
        // Extra room Measure puts under each line, a sixth of the body size and at least one
        // pixel.
        Leading = std::max(1, BodyPx / 6);
    }

    TSetBook Run();

  private:
    // Fonts of the elements.
    TFontSpec BodyFont(uint8_t Flags) const {
        TFontSpec F = (Flags & rfCode) ? S.Code : S.Body;
        if (Flags & rfStrong) F.Bold = true;
        if (Flags & rfEmph) F.Italic = !F.Italic;
        return F;
    }
    // Level 1 takes the heading font as it is and level 2 changes just its size. From level 3 on
    // the body family is used in bold italic, so that a small heading still stands out from the
    // text.
    TFontSpec HeadingFont(int Level) const {
        TFontSpec F = S.Heading;
        if (Level == 2) F.Size = S.H2Size;
        if (Level >= 3) {
            F.Family = S.Body.Family;
            F.Size = S.H3Size;
            F.Bold = true;
            F.Italic = true;
        }
        return F;
    }
    // Gives equal styles the same index, so that other code can compare styles by number, as the
    // kerning and the hyphenation do. The limit keeps the index within 16 bits.
    uint16_t StyleOf(const TTextStyle& T) {
        const auto It = StyleIndex.find(T);
        if (It != StyleIndex.end()) return It->second;
        if (Book.Styles.size() >= 60000) throw ETypesetError("the book has too many text styles");
        Book.Styles.push_back(T);
        return StyleIndex[T] = uint16_t(Book.Styles.size() - 1);
    }
    // The pointer is kept as long as the setter lives, so the font source must leave the metrics
    // it returned at the same address.
    TFaceMetrics& Metrics(uint16_t Style) {
        if (Style >= StyleMetrics.size()) StyleMetrics.resize(size_t(Style) + 1, nullptr);
        TFaceMetrics*& M = StyleMetrics[Style];
        if (!M) M = &In.Fonts->Metrics(Book.Styles[Style].Font);
        return *M;
    }

    // Uses the File of the moment, so a message made after Run has moved to the next chapter would
    // name that one. Links therefore stores the finished text.
    std::string Where(int Line) const { return File + ":" + std::to_string(Line); }

    std::string ResolveLink(const std::string& Link, int Line);
    int32_t AnchorNamed(const std::string& Name, int Line, bool Explicit);

    void AddRuns(const std::vector<TRun>& Runs, const TFontSpec& Base, std::vector<TAtom>& Out,
                 int32_t Raise = 0);
    void AddText(const std::string& Text, uint16_t Style, int Line, std::vector<TAtom>& Out);

    // Breaks Atoms into lines. Widths: the width of line N; Justify: widen
    // the spaces of all but the last line (glyph mode) or mark them
    // justified (system mode); Align: alignment of unjustified lines.
    std::vector<TSetLine> SetLines(std::vector<TAtom> Atoms, const TLineWidths& Widths,
                                   bool Justify, uint8_t Align, int Line);
    void Measure(TSetLine& L, int32_t MinAscent, int32_t MinDescent);

    // Block layout into Out.
    void Blocks(const std::vector<TBlock>& Blocks, int32_t Left, int32_t Right,
                std::vector<TFlow>& Out, bool& AfterHeading);
    void Paragraph(const std::vector<TRun>& Runs, const TFontSpec& Font, int32_t Left,
                   int32_t Right, int32_t FirstIndent, bool DropCap, int Line,
                   std::vector<TFlow>& Out, const std::vector<TAtom>& Prefix = {});
    void Heading(const TBlock& B, std::vector<TFlow>& Out, bool First);
    void Picture(const TBlock& B, int32_t Left, int32_t Right, std::vector<TFlow>& Out);
    void Code(const TBlock& B, int32_t Left, std::vector<TFlow>& Out);
    void Table(const TBlock& B, int32_t Left, int32_t Right, std::vector<TFlow>& Out);
    void Rule(std::vector<TFlow>& Out);
    void Space(std::vector<TFlow>& Out, int32_t Pixels);
    // Picture Index (W x H) centred on a line of its own between the
    // indents, half a body line of space above and below.
    void PictureLine(int32_t Index, int32_t W, int32_t H, int32_t Left, int32_t Right,
                     std::vector<TFlow>& Out);
    void Notes(const std::vector<TBlock>& Blocks);

    // Baseline is the number of picture rows above the line's baseline; the full height makes the
    // picture stand on it. Pictures are added at the end and not removed, so an index stays good,
    // but a reference into Book.Pictures may not outlive the next call.
    int32_t AddPicture(TPicture P, bool Keyed, int32_t Baseline) {
        Book.Pictures.push_back({std::move(P), Keyed, Baseline});
        if (Book.Pictures.size() > 60000) throw ETypesetError("the book has too many pictures");
        return int32_t(Book.Pictures.size() - 1);
    }
    // At least 1 x 1 and filled with the paper colour, so cells nobody draws on look like the
    // page.
    TPicture Blank(int32_t W, int32_t H) const {
        TPicture P;
        P.Width = std::max(1, W);
        P.Height = std::max(1, H);
        P.Cells.assign(size_t(P.Width) * size_t(P.Height), S.Paper);
        return P;
    }
    TPicture Glyph(const TFontSpec& F, int32_t Pixels, char32_t C, int32_t& Top, int32_t Gap);

    void Paginate(const std::vector<TFlow>& Flows);
    void FinishPage(const std::vector<TFlow>& Flows, size_t From, size_t To);
    void ContentsPages();
    void TitlePage();

    // Both references point into the caller's input, which must outlive the setter.
    const TTypesetInput& In;
    const TBookSettings& S;
    TSetBook Book;
    std::map<TTextStyle, uint16_t> StyleIndex;
    std::vector<TFaceMetrics*> StyleMetrics; // by style, looked up once
    std::map<std::string, int32_t> Anchors;
    std::set<std::string> ExplicitAnchors;
    // Checked at the end of Run, because a link may point to a chapter that has not been set yet.
    std::vector<std::pair<std::string, std::string>> Links; // "#name", where
    std::map<std::string, int32_t> NoteLabels;              // file + label -> note
    // By note index. An entry is created empty at a note's first mark and filled when Notes
    // reaches its text; NoteDefined grows along with it and tells the two states apart.
    std::vector<std::vector<TSetLine>> NoteLines;
    std::vector<int> NoteDefined;
    std::string File, Folder;
    int32_t BodyPx = 14, Leading = 2;
    // Counters for the whole book, so that ids from different chapters cannot meet in one list of
    // flows. -1 in a flow means no paragraph or no group.
    int Para = 0, Group = 0;
};

// Returns an empty string for no link, a web or mail address unchanged, or "#name" for a place in
// the book. For the last it also notes the name and the source line in Links for the check in Run.
std::string TSetter::ResolveLink(const std::string& Link, int Line) {
    if (Link.empty()) return "";
    if (IsWebOrMailLink(Link)) {
        if (!IsSafeWebLink(Link))
            throw ETypesetError(Where(Line) + ": the web address \"" + Link +
                                "\" is not well formed (or not safe to open)");
        return Link;
    }
    std::string Target;
    if (Link[0] == '#') {
        Target = Link.substr(1);
    } else {
        const size_t Hash = Link.find('#');
        // Without a hash, Hash is npos and substr takes the whole link.
        const std::string FilePart = Link.substr(0, Hash);
        const std::string Lower = LowerCaseAscii(FilePart);
        const bool Markdown = Lower.size() > 3 &&
                              (Lower.substr(Lower.size() - 3) == ".md" ||
                               (Lower.size() > 9 && Lower.substr(Lower.size() - 9) == ".markdown"));
        // A colon or backslash in the file part is refused even before ".md", so that other
        // schemes and drive paths are not taken for chapters.
        if (!Markdown || FilePart.find_first_of(":\\") != std::string::npos)
            throw ETypesetError(Where(Line) + ": the link \"" + Link +
                                "\" is neither a web address nor a place in the book");
        // Anchor names are shared by the whole book, so the folder and, with a fragment, the file
        // name are dropped: "parts/two.md" gives "two.md", the anchor Run makes for that chapter,
        // and "two.md#end" gives "end".
        Target = Hash == std::string::npos ? std::filesystem::path(FilePart).filename().string()
                                           : Link.substr(Hash + 1);
    }
    Links.emplace_back(Target, Where(Line));
    return "#" + Target;
}

// Registers a name and returns its index in Book.Anchors. A generated name that is taken gets a
// number: a second "intro" becomes "intro-1", a third "intro-2". A name the text sets itself must
// stay as written, as links use it, so a duplicate there is an error.
int32_t TSetter::AnchorNamed(const std::string& Name, int Line, bool Explicit) {
    std::string N = Name;
    if (!Explicit) {
        for (int K = 1; Anchors.count(N); ++K)
            N = Name + "-" + std::to_string(K);
    } else if (Anchors.count(N)) {
        throw ETypesetError(Where(Line) + ": the anchor \"" + Name + "\" is defined twice");
    }
    // Page 0 stands until FinishPage places the line that holds the anchor.
    Book.Anchors.push_back({N, 0});
    Anchors[N] = int32_t(Book.Anchors.size() - 1);
    if (Explicit) ExplicitAnchors.insert(N);
    return int32_t(Book.Anchors.size() - 1);
}

// Appends the text as atoms with white space collapsed. No lines are broken here; the widths are
// those of the style's metrics.
void TSetter::AddText(const std::string& Text, uint16_t Style, int Line, std::vector<TAtom>& Out) {
    TFaceMetrics& M = Metrics(Style);
    for (size_t I = 0; I < Text.size();) {
        char32_t C = NextCodepoint(Text, I);
        if (C == ' ' || C == '\t' || C == '\n' || C == '\r') {
            // Looks at the last atom of the whole list, so a space ending one run and one starting
            // the next also become a single space.
            if (!Out.empty() && Out.back().Kind == TAtom::akSpace) continue;
            TAtom A;
            A.Kind = TAtom::akSpace;
            A.Style = Style;
            A.Width = M.Advance(' ');
            A.Line = Line;
            Out.push_back(A);
            continue;
        }
        if (C == 0xA0) C = ' '; // a no-break space is a glyph, never a break
        if (!M.HasGlyph(C)) C = '?';
        TAtom A;
        A.Style = Style;
        A.Char = C;
        A.Width = M.Advance(C);
        A.Line = Line;
        // Kerning with the glyph before, in the same style (only closer:
        // a picture can move back over the one before, not forward).
        if (!In.Settings.SystemText && !Out.empty() && Out.back().Kind == TAtom::akGlyph &&
            Out.back().Style == Style) {
            const int32_t K = M.Kern(Out.back().Char, C);
            // The kerning is kept in the width of the glyph before: 9 pixels with a kerning of -1
            // become 8. SetLines undoes this for a glyph that ends a line.
            if (K < 0) Out.back().Width += K;
        }
        Out.push_back(A);
    }
}

// Turns runs into atoms on top of what Out already holds. Base is the font of the surrounding
// element, and each run's flags change a copy of it. Anchors, footnote numbers, links and inline
// pictures are registered on the way, so the same runs must not be passed twice.
void TSetter::AddRuns(const std::vector<TRun>& Runs, const TFontSpec& Base, std::vector<TAtom>& Out,
                      int32_t Raise) {
    for (const TRun& R : Runs) {
        TTextStyle T;
        T.Font = Base;
        if (R.Flags & rfCode) {
            T.Font.Family = S.Code.Family;
            // Code keeps its proportion to the body text inside larger or smaller elements: with
            // body 11 and code 9, code in an 18 point heading gets 18 * 9 / 11 = 14 points.
            T.Font.Size = std::max(5, Base.Size * S.Code.Size / std::max(1, S.Body.Size));
        }
        if (R.Flags & rfStrong) T.Font.Bold = true;
        // Emphasis is the opposite of the base font, so an emphasised word in an italic level 3
        // heading stands upright.
        if (R.Flags & rfEmph) T.Font.Italic = !Base.Italic;
        T.Strike = (R.Flags & rfStrike) != 0;
        T.Raise = Raise;
        T.Colour = S.Ink;
        T.Link = ResolveLink(R.Link, R.Line);
        if (!T.Link.empty()) {
            T.Colour = S.LinkColour;
            T.Underline = S.LinkUnderline;
        }
        switch (R.Kind) {
        case TRun::rkText:
            AddText(R.Text, StyleOf(T), R.Line, Out);
            break;
        case TRun::rkBreak: {
            TAtom A;
            A.Kind = TAtom::akBreak;
            A.Line = R.Line;
            Out.push_back(A);
            break;
        }
        case TRun::rkAnchor: {
            TAtom A;
            A.Kind = TAtom::akAnchor;
            A.Anchor = AnchorNamed(R.Text, R.Line, true);
            A.Line = R.Line;
            Out.push_back(A);
            break;
        }
        case TRun::rkFootnote: {
            // The file is part of the key, so two chapters can use the same label for different
            // notes.
            const std::string Key = File + "\n" + R.Text;
            auto It = NoteLabels.find(Key);
            // The first mark of a label creates the note, which numbers notes in the order of
            // their marks through the whole book. Later marks of that label find the same note and
            // show the same number.
            if (It == NoteLabels.end()) {
                NoteLines.emplace_back();
                NoteDefined.push_back(0);
                It = NoteLabels.emplace(Key, int32_t(NoteLines.size() - 1)).first;
            }
            const int32_t Note = It->second;
            TTextStyle M = T;
            M.Font.Size = std::max(5, S.NoteSize - 1);
            M.Raise = BodyPx * 2 / 5;
            M.Colour = S.LinkColour;
            M.Link = "#note-" + std::to_string(Note + 1);
            // Notes creates the anchor of this name later; until then the link is only a promise
            // that Run checks.
            Links.emplace_back("note-" + std::to_string(Note + 1), Where(R.Line));
            const size_t First = Out.size();
            AddText(std::to_string(Note + 1), StyleOf(M), R.Line, Out);
            // The digits follow the word without a space, so the mark stays part of that word.
            // Only the first digit carries Note, which is enough to keep Paragraph from making a
            // drop capital of it.
            if (Out.size() > First) Out[First].Note = Note;
            break;
        }
        case TRun::rkImage: {
            TPicture P = In.Pictures((std::filesystem::path(Folder) / R.Text).string());
            const int32_t Max = Book.ColumnWidth;
            // Scaled down to the column in proportion, never up: 1000 x 500 becomes 314 x 157 in a
            // 314 pixel column. The product is taken in 64 bits so that large pictures do not
            // overflow it.
            if (P.Width > Max)
                P = Resample(P, Max,
                             std::max<int32_t>(1, int32_t(int64_t(P.Height) * Max / P.Width)));
            TAtom A;
            A.Kind = TAtom::akPicture;
            A.Width = P.Width;
            A.Line = R.Line;
            A.Picture = AddPicture(std::move(P), false, 0);
            // The height is read back from the stored picture, since P has been moved away by the
            // time AddPicture returns.
            Book.Pictures[size_t(A.Picture)].Baseline =
                Book.Pictures[size_t(A.Picture)].Picture.Height;
            Out.push_back(A);
            break;
        }
        }
    }
}

// Finds the line's height from its tallest and deepest items. The minimums give a line without
// items the height of its font, which Code needs for blank lines; elsewhere they are 0 and such a
// line is only Leading high.
void TSetter::Measure(TSetLine& L, int32_t MinAscent, int32_t MinDescent) {
    int32_t Up = MinAscent, Down = MinDescent;
    for (const TSetItem& I : L.Items) {
        if (I.Kind == TSetItem::ikGlyph || I.Kind == TSetItem::ikSpace ||
            I.Kind == TSetItem::ikPageNumber) {
            TFaceMetrics& M = Metrics(I.Style);
            // A raised footnote mark can push the line's top up; its descent is counted as if it
            // were not raised.
            Up = std::max(Up, M.Ascent() + Book.Styles[I.Style].Raise);
            Down = std::max(Down, M.Descent());
        } else if (I.Kind == TSetItem::ikPicture) {
            const TSetPicture& P = Book.Pictures[size_t(I.Picture)];
            Up = std::max(Up, P.Baseline);
            // The part of a keyed picture below the baseline does not count. This lets a drop
            // capital hang down beside the next lines instead of pushing them away.
            if (!P.Keyed) Down = std::max(Down, P.Picture.Height - P.Baseline);
        }
    }
    L.Ascent = Up;
    L.Descent = Down + Leading;
    L.Height = L.Ascent + L.Descent;
}

// Translates atoms into boxes, glue and penalties for the line breaker, and its answer back into
// lines. Span says which atoms each item stands for, so Items and Span must get an entry together
// at every step. The returned lines are measured but have no indents yet.
std::vector<TSetLine> TSetter::SetLines(std::vector<TAtom> Atoms, const TLineWidths& Widths,
                                        bool Justify, uint8_t Align, int Line) {
    // A trailing space would otherwise sit before the closing fill glue and count towards the last
    // line's width.
    while (!Atoms.empty() && Atoms.back().Kind == TAtom::akSpace)
        Atoms.pop_back();
    std::vector<TBreakItem> Items;
    std::vector<std::pair<size_t, size_t>> Span; // atoms of each item
    const int32_t Narrowest = [&] {
        int32_t W = Widths(0);
        for (size_t K = 1; K < 4; ++K)
            W = std::min(W, Widths(K));
        return W;
    }();
    auto HyphenWidth = [&](uint16_t Style) { return Metrics(Style).Advance('-'); };
    for (size_t I = 0; I < Atoms.size();) {
        const TAtom& A = Atoms[I];
        if (A.Kind == TAtom::akSpace) {
            TBreakItem G;
            G.Kind = TBreakItem::bkGlue;
            // A 4 pixel space becomes 64 units that may grow by 32 and shrink by 21. In whole
            // pixels the thirds would be too coarse for the breaker.
            G.Width = A.Width * Unit;
            G.Stretch = A.Width * Unit / 2;
            G.Shrink = A.Width * Unit / 3;
            Items.push_back(G);
            Span.emplace_back(I, I + 1);
            ++I;
            continue;
        }
        // A hard break is fill glue, which lets the line end short without being spread out,
        // followed by a penalty that forces the break. The glue has an empty span, so the atom is
        // covered once.
        if (A.Kind == TAtom::akBreak) {
            TBreakItem G;
            G.Kind = TBreakItem::bkGlue;
            G.Stretch = FillStretch;
            Items.push_back(G);
            Span.emplace_back(I, I);
            TBreakItem P;
            P.Kind = TBreakItem::bkPenalty;
            P.Penalty = -InfinitePenalty;
            Items.push_back(P);
            Span.emplace_back(I, I + 1);
            ++I;
            continue;
        }
        // A word: atoms up to the next space or break.
        size_t End = I;
        while (End < Atoms.size() && Atoms[End].Kind != TAtom::akSpace &&
               Atoms[End].Kind != TAtom::akBreak)
            ++End;
        // Places inside it where a line may end: after hyphens, dashes and
        // slashes, and the hyphenation points of its letters.
        std::map<size_t, bool> Cuts; // atom index after which -> needs a hyphen
        std::string Letters;
        std::vector<size_t> ByteAtom;
        bool OneStyle = true;
        for (size_t K = I; K < End; ++K) {
            const TAtom& G = Atoms[K];
            if (G.Kind != TAtom::akGlyph) continue;
            // A word that changes style inside is not hyphenated, and that includes one with a
            // footnote mark attached. The cuts after hyphens and dashes still apply to it.
            if (G.Style != Atoms[I].Style) OneStyle = false;
            // No cut after the word's first atom, so the hyphen of "-5" is not left alone at a
            // line's end, and none after the last, where the word ends anyway.
            if ((G.Char == '-' || G.Char == 0x2014 || G.Char == 0x2013 || G.Char == '/') &&
                K + 1 < End && K > I)
                Cuts[K] = false;
        }
        if (In.Hyphens && OneStyle) {
            // The letter core of the word, without leading and trailing
            // punctuation.
            size_t From = I, To = End;
            auto IsLetter = [](char32_t C) {
                return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= 0xC0 && C < 0x250);
            };
            // Both loops trim from the outside: "(word)," leaves "word". If nothing is a letter,
            // From meets To and the word is not hyphenated.
            while (From < To && !(Atoms[From].Kind == TAtom::akGlyph && IsLetter(Atoms[From].Char)))
                ++From;
            while (To > From &&
                   !(Atoms[To - 1].Kind == TAtom::akGlyph && IsLetter(Atoms[To - 1].Char)))
                --To;
            bool Plain = To > From;
            // Anything but letters inside the core ends the attempt: "don't" gets no hyphenation
            // points, and "well-known" can be cut only after its own hyphen.
            for (size_t K = From; K < To && Plain; ++K) {
                if (Atoms[K].Kind != TAtom::akGlyph || !IsLetter(Atoms[K].Char)) {
                    Plain = false;
                    break;
                }
                // One entry per UTF-8 byte, because the points are used as byte positions: for
                // "né" ByteAtom holds the atoms 0, 1, 1. B takes the length before the letter is
                // appended and E the length after it.
                for (size_t B = Letters.size(),
                            E = (AppendUtf8(Letters, Atoms[K].Char), Letters.size());
                     B < E; ++B)
                    ByteAtom.push_back(K);
            }
            // Text in the code font is left whole, as an added hyphen could be read as part of the
            // code. A point P lies before byte P, so ByteAtom[P - 1] is the last atom ahead of the
            // break. emplace leaves a cut already made without a hyphen as it is.
            if (Plain && !Book.Styles[Atoms[I].Style].Font.Family.empty() &&
                !(Book.Styles[Atoms[I].Style].Font.Family == S.Code.Family))
                for (size_t P : In.Hyphens->Points(Letters))
                    Cuts.emplace(ByteAtom[P - 1], true);
        }
        int32_t WordWidth = 0;
        for (size_t K = I; K < End; ++K)
            WordWidth += Atoms[K].Width;
        // A piece wider than any line is split anywhere, and said so.
        std::vector<size_t> Bounds{I};
        for (const auto& [K, Hy] : Cuts)
            Bounds.push_back(K + 1);
        Bounds.push_back(End);
        bool Split = false;
        for (size_t B = 0; B + 1 < Bounds.size(); ++B) {
            int32_t W = 0;
            for (size_t K = Bounds[B]; K < Bounds[B + 1]; ++K)
                W += Atoms[K].Width;
            if (W + HyphenWidth(Atoms[I].Style) > Narrowest) Split = true;
        }
        if (WordWidth > Narrowest) {
            std::string Word;
            for (size_t K = I; K < End; ++K)
                if (Atoms[K].Kind == TAtom::akGlyph) AppendUtf8(Word, Atoms[K].Char);
            Book.Warnings.push_back(Where(A.Line) + ": the word \"" + Word +
                                    "\" is wider than the column; it was " +
                                    (Split ? "split" : "hyphenated"));
        }
        // Adds a cut without a hyphen after every atom but the last. emplace does not overwrite,
        // so the hyphenation points keep their hyphens.
        if (Split)
            for (size_t K = I; K + 1 < End; ++K)
                Cuts.emplace(K, false);
        // Each piece becomes a box, with a penalty between two pieces. Eight atoms with a cut
        // after the fourth give a box for atoms 0 to 3, a penalty, and a box for atoms 4 to 7.
        size_t From = I;
        for (size_t K = I; K < End; ++K) {
            const auto C = Cuts.find(K);
            if (C == Cuts.end() && K + 1 < End) continue;
            TBreakItem B;
            for (size_t Q = From; Q <= K; ++Q)
                B.Width += Atoms[Q].Width * Unit;
            Items.push_back(B);
            Span.emplace_back(From, K + 1);
            From = K + 1;
            if (C != Cuts.end() && K + 1 < End) {
                TBreakItem P;
                P.Kind = TBreakItem::bkPenalty;
                P.Flagged = C->second;
                // The hyphen's width belongs to the penalty, so it takes up room only on a line
                // that really ends there.
                P.Width = C->second ? HyphenWidth(Atoms[K].Style) * Unit : 0;
                // A split word makes its breaks ten times as costly as an ordinary hyphenation, so
                // that the breaker prefers other places where it has them.
                P.Penalty = Split ? 500 : 50;
                Items.push_back(P);
                Span.emplace_back(K + 1, K + 1);
            }
        }
        I = End;
    }
    // The same pair as for a hard break ends the paragraph: the fill glue takes up the rest of the
    // last line and the penalty forces the final break.
    TBreakItem Fill;
    Fill.Kind = TBreakItem::bkGlue;
    Fill.Stretch = FillStretch;
    Items.push_back(Fill);
    Span.emplace_back(Atoms.size(), Atoms.size());
    TBreakItem End;
    End.Kind = TBreakItem::bkPenalty;
    End.Penalty = -InfinitePenalty;
    Items.push_back(End);
    Span.emplace_back(Atoms.size(), Atoms.size());

    // Widths speaks in pixels and the items in units, so the line width has to be scaled as well.
    auto Scaled = [&](size_t N) { return Widths(N) * Unit; };
    const std::vector<TBreakLine> Breaks =
        In.FirstFit ? BreakFirstFit(Items, Scaled) : BreakTotalFit(Items, Scaled);
    std::vector<TSetLine> Lines;
    for (size_t N = 0; N < Breaks.size(); ++N) {
        const TBreakLine& B = Breaks[N];
        TSetLine L;
        // The paragraph's last line, or one ended by a hard break.
        const bool Last = N + 1 == Breaks.size() || (Items[B.End].Kind == TBreakItem::bkPenalty &&
                                                     Items[B.End].Penalty <= -InfinitePenalty);
        // Stops before B.End, so a space at the break disappears. Penalties inside the line were
        // not used as breaks and print nothing.
        for (size_t K = B.Start; K < B.End; ++K) {
            const TBreakItem& It = Items[K];
            if (It.Kind == TBreakItem::bkPenalty) continue;
            if (It.Kind == TBreakItem::bkGlue && It.Stretch >= FillStretch) continue;
            for (size_t Q = Span[K].first; Q < Span[K].second; ++Q) {
                const TAtom& A = Atoms[Q];
                TSetItem S2;
                S2.Style = A.Style;
                S2.Width = A.Width;
                switch (A.Kind) {
                case TAtom::akGlyph:
                    S2.Kind = TSetItem::ikGlyph;
                    S2.Char = A.Char;
                    break;
                case TAtom::akSpace:
                    S2.Kind = TSetItem::ikSpace;
                    break;
                case TAtom::akPicture:
                    S2.Kind = TSetItem::ikPicture;
                    S2.Picture = A.Picture;
                    break;
                case TAtom::akAnchor:
                    S2.Kind = TSetItem::ikAnchor;
                    S2.Anchor = A.Anchor;
                    S2.Width = 0;
                    break;
                case TAtom::akBreak:
                    continue;
                }
                L.Items.push_back(S2);
            }
        }
        // Kerning into the glyph after a break does not apply.
        if (!L.Items.empty() && L.Items.back().Kind == TSetItem::ikGlyph) {
            // If the width had been reduced by kerning, the full advance returns here: the 8 pixel
            // glyph from above counts 9 again. This must happen before the spaces are widened, or
            // the right edge would be off.
            TSetItem& G = L.Items.back();
            G.Width = Metrics(G.Style).Advance(G.Char);
        }
        if (B.Hyphenated) {
            // The hyphen takes the style of the text before it, and so its font and colour.
            uint16_t Style = L.Items.empty() ? 0 : L.Items.back().Style;
            TSetItem H;
            H.Style = Style;
            H.Char = '-';
            H.Width = HyphenWidth(Style);
            L.Items.push_back(H);
        }
        const int32_t Target = Widths(N);
        if (Justify && !Last) {
            if (S.SystemText) {
                L.Align = 3;
            } else {
                // Can be negative, since the breaker may have counted on the spaces shrinking.
                int32_t Extra = Target - L.Width();
                std::vector<TSetItem*> Spaces;
                for (TSetItem& I : L.Items)
                    if (I.Kind == TSetItem::ikSpace) Spaces.push_back(&I);
                if (!Spaces.empty() && Extra != 0) {
                    int64_t Total = 0;
                    for (TSetItem* Sp : Spaces)
                        Total += Sp->Width;
                    // Shares are taken from running totals so that rounding loses no pixel. Five
                    // extra pixels over three spaces of 4 give totals of 1, 3 and 5, so the spaces
                    // grow by 1, 2 and 2.
                    int64_t Given = 0, Acc = 0;
                    for (TSetItem* Sp : Spaces) {
                        Acc += Sp->Width;
                        const int64_t Share = Total ? Extra * Acc / Total : 0;
                        // A space that has to shrink keeps at least one pixel, so words do not run
                        // together.
                        Sp->Width = std::max<int32_t>(1, Sp->Width + int32_t(Share - Given));
                        Given = Share;
                    }
                    L.Justified = true;
                }
            }
        } else {
            L.Align = Align;
        }
        Measure(L, 0, 0);
        (void)Line;
        Lines.push_back(std::move(L));
    }
    return Lines;
}

// Draws one letter as a picture, blended from ink and paper. Top returns the rows above the
// baseline and Gap adds empty columns on the right. A letter that reaches left of its origin is
// moved right instead of being cut off.
TPicture TSetter::Glyph(const TFontSpec& F, int32_t Pixels, char32_t C, int32_t& Top, int32_t Gap) {
    const TGlyphBitmap B = In.Fonts->Render(F, Pixels, C);
    Top = B.Top;
    TPicture P = Blank(std::max(0, B.Left) + B.Width + Gap, B.Height);
    const uint32_t Ink = S.Ink;
    for (int32_t Y = 0; Y < B.Height; ++Y)
        for (int32_t X = 0; X < B.Width; ++X) {
            const uint32_t A = B.Coverage[size_t(Y) * size_t(B.Width) + size_t(X)];
            if (!A) continue;
            auto Mix = [A](uint32_t Ch, uint32_t Pa) {
                // Adding 127 rounds to the nearest value. Ink 26 on paper 255 at coverage 128
                // gives (3328 + 32385 + 127) / 255 = 140.
                return (Ch * A + Pa * (255 - A) + 127) / 255;
            };
            const uint32_t V = Mix(Ink >> 16 & 0xFF, S.Paper >> 16 & 0xFF) << 16 |
                               Mix(Ink >> 8 & 0xFF, S.Paper >> 8 & 0xFF) << 8 |
                               Mix(Ink & 0xFF, S.Paper & 0xFF);
            P.Cells[size_t(Y) * size_t(P.Width) + size_t(std::max(0, B.Left) + X)] = V;
        }
    return P;
}

// Sets one paragraph as one flow per line. Prefix goes before the text, and a negative FirstIndent
// moves the first line to the left; lists use the two together to hang their marks.
void TSetter::Paragraph(const std::vector<TRun>& Runs, const TFontSpec& Font, int32_t Left,
                        int32_t Right, int32_t FirstIndent, bool DropCap, int Line,
                        std::vector<TFlow>& Out, const std::vector<TAtom>& Prefix) {
    std::vector<TAtom> Atoms = Prefix;
    AddRuns(Runs, Font, Atoms);
    const int32_t Column = Book.ColumnWidth - Left - Right;
    // The drop capital: the first letter, three lines high.
    int32_t CapWidth = 0, CapLines = 0, CapPicture = -1;
    if (DropCap) {
        size_t First = 0;
        while (First < Atoms.size() && Atoms[First].Kind != TAtom::akGlyph)
            ++First;
        // Spaces stand for words here. More than 30 are wanted, so that there is text to stand
        // beside the three lines of the capital.
        int Words = 0;
        for (const TAtom& A : Atoms)
            Words += A.Kind == TAtom::akSpace;
        if (First < Atoms.size() && Words > 30 && Atoms[First].Note < 0 &&
            Book.Styles[Atoms[First].Style].Link.empty()) {
            const TAtom Letter = Atoms[First];
            CapLines = 3;
            TFaceMetrics& M = Metrics(Letter.Style);
            const int32_t LineH = M.Ascent() + M.Descent() + Leading;
            int32_t Probe = 0;
            const TGlyphBitmap H = In.Fonts->Render(S.Heading, 100, 'H');
            const TGlyphBitmap BodyH =
                In.Fonts->Render(Book.Styles[Letter.Style].Font, BodyPx, 'H');
            const int32_t CapBody = std::max(1, BodyH.Top);
            const int32_t Want = CapBody + (CapLines - 1) * LineH;
            const int32_t Px = std::max(BodyPx, int32_t(int64_t(Want) * 100 / std::max(1, H.Top)));
            TFontSpec CapFont = S.Body;
            CapFont.Bold = CapFont.Italic = false;
            // A trial 'H' at 100 pixels shows how much of the size is capital height. If it is 70
            // high, a capital of 50 needs 50 * 100 / 70 = 71 pixels.
            const TGlyphBitmap CapH = In.Fonts->Render(CapFont, 100, 'H');
            const int32_t CapPx =
                std::max(BodyPx, int32_t(int64_t(Want) * 100 / std::max(1, CapH.Top)));
            (void)Px;
            // Probe receives the letter's real height above its baseline, which an accent can make
            // greater than that of the 'H'.
            TPicture P = Glyph(CapFont, CapPx, Letter.Char, Probe, std::max(3, BodyPx / 3));
            CapWidth = P.Width;
            // Only the height of a body capital lies above the first baseline and the rest hangs
            // below. A letter taller than wanted is raised by the difference, so its foot stays on
            // the third baseline: 52 instead of 50 gives 12 rows above instead of 10.
            CapPicture =
                AddPicture(std::move(P), true, CapBody + (Probe - Want > 0 ? Probe - Want : 0));
            // The picture now shows this letter, so its atom has to go or it would appear twice.
            Atoms.erase(Atoms.begin() + ptrdiff_t(First));
        }
    }
    // The first line gives up the indent and the lines beside the capital its width. A negative
    // indent makes the first line wider. The lower limit of 8 keeps the breaker from getting a
    // width of zero or less under deep nesting.
    auto Widths = [&](size_t N) {
        int32_t W = Column;
        if (N == 0) W -= FirstIndent;
        if (N < size_t(CapLines)) W -= CapWidth;
        return std::max<int32_t>(W, 8);
    };
    std::vector<TSetLine> Lines = SetLines(std::move(Atoms), Widths, true, 0, Line);
    const int Id = Para++;
    // The lines beside the capital form a group, as a page break among them would cut through the
    // picture.
    const int G = CapLines ? Group++ : -1;
    for (size_t N = 0; N < Lines.size(); ++N) {
        TSetLine& L = Lines[N];
        L.LeftIndent = Left + (N == 0 ? FirstIndent : 0);
        L.RightIndent = Right;
        if (N < size_t(CapLines)) {
            // Inserted after SetLines has justified and measured the line, so the capital takes no
            // part in either. Lines below it are moved right by its width instead.
            if (N == 0) {
                TSetItem C;
                C.Kind = TSetItem::ikPicture;
                C.Picture = CapPicture;
                C.Width = CapWidth;
                L.Items.insert(L.Items.begin(), C);
            } else {
                L.LeftIndent += CapWidth;
            }
        }
        TFlow F;
        F.Para = Id;
        F.Index = int(N);
        F.Count = int(Lines.size());
        L.Para = Id;
        L.ParaLine = int32_t(N);
        L.ParaLines = int32_t(Lines.size());
        if (N < size_t(CapLines)) F.Group = G;
        F.Lines.push_back(std::move(L));
        Out.push_back(std::move(F));
    }
}

// Adds a flow of empty height, or nothing at all for zero or less. Paginate skips such flows at a
// page's head and FinishPage removes them at its foot, so callers can add space without knowing
// where the page ends.
void TSetter::Space(std::vector<TFlow>& Out, int32_t Pixels) {
    if (Pixels <= 0) return;
    TFlow F;
    F.Space = true;
    TSetLine L;
    L.Descent = Pixels;
    L.Height = Pixels;
    F.Lines.push_back(L);
    Out.push_back(std::move(F));
}

// Level 1 begins a page and stands lower on it; other levels get space above. Each flow made here
// is kept with the next, down to the space after the heading, so a heading cannot be left alone at
// the foot of a page.
void TSetter::Heading(const TBlock& B, std::vector<TFlow>& Out, bool First) {
    const TFontSpec F = HeadingFont(B.Level);
    const int32_t Px = PixelsForPoints(F.Size);
    if (B.Level == 1) {
        TFlow Top;
        // A chapter's first heading is on the page its start began.
        Top.NewPage = !(Out.size() && Out.back().NewPage && Out.back().Keep);
        // The flow before ends its page here, so it must not be held to the heading.
        if (Top.NewPage && !Out.empty()) Out.back().Keep = false;
        Top.Space = false;
        TSetLine L;
        // A seventh of the text area, 65 of 456 pixels. Space stays false, or Paginate would drop
        // it at the head of the page.
        L.Descent = Book.TextHeight / 7;
        L.Height = L.Descent;
        Top.Lines.push_back(L);
        Top.Keep = true;
        Out.push_back(std::move(Top));
    } else if (!First) {
        Space(Out, Px);
        Out.back().Keep = true;
    }
    std::vector<TAtom> Atoms;
    // The anchor goes before the text and so lands in the heading's first line, whose page
    // FinishPage then gives to the contents entry.
    TAtom A;
    A.Kind = TAtom::akAnchor;
    A.Anchor = AnchorNamed(B.Anchor, B.Line, false);
    // Deeper levels get an anchor but no contents entry. Only text runs count, so footnote numbers
    // and pictures stay out of the entry.
    if (B.Level <= 2) {
        std::string Plain;
        for (const TRun& R : B.Runs)
            if (R.Kind == TRun::rkText) Plain += R.Text;
        Book.Contents.push_back({Plain, B.Level, A.Anchor});
    }
    Atoms.push_back(A);
    AddRuns(B.Runs, F, Atoms);
    auto Widths = [&](size_t) { return Book.ColumnWidth; };
    std::vector<TSetLine> Lines =
        SetLines(std::move(Atoms), Widths, false, B.Level == 1 ? 2 : 0, B.Line);
    for (TSetLine& L : Lines) {
        TFlow Fl;
        Fl.Keep = true;
        Fl.Lines.push_back(std::move(L));
        Out.push_back(std::move(Fl));
    }
    Space(Out, B.Level == 1 ? Px : Px / 3);
    Out.back().Keep = true;
}

// Sets a picture standing alone, with its caption. The block must have a run at index 0, which
// names the file relative to the chapter's folder.
void TSetter::Picture(const TBlock& B, int32_t Left, int32_t Right, std::vector<TFlow>& Out) {
    const TRun& R = B.Runs[0];
    const std::string Path = (std::filesystem::path(Folder) / R.Text).string();
    TPicture P;
    try {
        P = In.Pictures(Path);
    } catch (const ETypesetError& E) {
        // Adds the chapter and line to the loader's message, so that the writer can find the
        // reference.
        throw ETypesetError(Where(R.Line) + ": " + E.what());
    }
    const int32_t Column = Book.ColumnWidth - Left - Right;
    if (P.Width > Column)
        P = Resample(P, Column,
                     std::max<int32_t>(1, int32_t(int64_t(P.Height) * Column / P.Width)));
    // Checked after scaling to the column, as that is the size that counts. A picture is one flow
    // and cannot continue on the next page.
    if (P.Height > Book.TextHeight)
        throw ETypesetError(Where(R.Line) + ": the picture \"" + R.Text + "\" is " +
                            std::to_string(P.Width) + " x " + std::to_string(P.Height) +
                            " pixels in the column, taller than the page's text area (" +
                            std::to_string(Book.TextHeight) + " pixels)");
    // Both sizes are read first, because P is moved into AddPicture in the same call that passes
    // them on.
    const int32_t H = P.Height;
    const int32_t W = P.Width;
    PictureLine(AddPicture(std::move(P), false, H), W, H, Left, Right, Out);
    // The alternative text as a caption, kept with the picture.
    std::vector<TRun> Caption;
    for (const TRun& C : B.Runs)
        if (C.Kind == TRun::rkImage && !C.Alt.empty()) {
            TRun T;
            T.Text = C.Alt;
            T.Line = C.Line;
            T.Flags = rfEmph;
            Caption.push_back(T);
        }
    // At this point the last flow is the picture itself, since PictureLine adds its space before
    // it.
    if (!Caption.empty()) {
        Out.back().Keep = true;
        TFontSpec F2 = S.Body;
        F2.Size = S.NoteSize;
        std::vector<TAtom> Atoms;
        AddRuns(Caption, F2, Atoms);
        auto Widths = [&](size_t) { return Column; };
        std::vector<TSetLine> Lines = SetLines(std::move(Atoms), Widths, false, 2, B.Line);
        const int G = Group++;
        for (TSetLine& CL : Lines) {
            CL.LeftIndent = Left;
            CL.RightIndent = Right;
            TFlow CF;
            CF.Group = G;
            CF.Lines.push_back(std::move(CL));
            Out.push_back(std::move(CF));
        }
        // The picture joins its caption's group. It lies just before the caption lines: with 10
        // flows of which 2 are caption, it is number 10 - 2 - 1 = 7.
        Out[Out.size() - Lines.size() - 1].Group = G;
    }
    Space(Out, BodyPx / 2);
}

// Sets code line by line without SetLines, since spaces must stay as written and lines may end
// only where the source ends them or the column is full.
void TSetter::Code(const TBlock& B, int32_t Left, std::vector<TFlow>& Out) {
    TTextStyle T;
    T.Font = S.Code;
    T.Colour = S.Ink;
    const uint16_t Style = StyleOf(T);
    TFaceMetrics& M = Metrics(Style);
    Space(Out, BodyPx / 3);
    std::string Text = B.Text;
    // Without this the newline that ends the last line would add a blank one.
    if (!Text.empty() && Text.back() == '\n') Text.pop_back();
    int Line = B.Line + 1;
    const int G = Group++;
    size_t At = 0;
    // At may equal the size, so that empty text or a blank last line still gives a line. The loop
    // is left when End reaches the end of the text.
    while (At <= Text.size()) {
        size_t End = Text.find('\n', At);
        if (End == std::string::npos) End = Text.size();
        std::string Src = Text.substr(At, End - At);
        At = End + 1;
        // Tabs to four spaces; a line wider than the column is cut into
        // pieces, and said so.
        std::string Expanded;
        for (char C : Src)
            Expanded += C == '\t' ? std::string(4, ' ') : std::string(1, C);
        std::vector<TAtom> Atoms;
        int32_t X = 0;
        TSetLine L;
        L.LeftIndent = Left + BodyPx;
        const int32_t Column = Book.ColumnWidth - Left - BodyPx;
        // Finishes a line and starts the next piece. The font's own height is the minimum here, so
        // blank lines are as high as the others, and half the leading is taken away to set code
        // closer than text.
        auto Flush = [&] {
            Measure(L, M.Ascent(), M.Descent());
            L.Descent -= Leading / 2;
            L.Height = L.Ascent + L.Descent;
            TFlow F;
            // The block shares one group to stay on a page. Source lines of 200 bytes or more stay
            // out of it, as their many pieces may have to run over pages.
            F.Group = Src.size() < 200 ? G : -1;
            F.Lines.push_back(L);
            Out.push_back(std::move(F));
            L.Items.clear();
            X = 0;
        };
        bool Warned = false;
        for (size_t I = 0; I < Expanded.size();) {
            const char32_t C = NextCodepoint(Expanded, I);
            TSetItem It;
            It.Style = Style;
            It.Char = C;
            It.Kind = C == ' ' ? TSetItem::ikSpace : TSetItem::ikGlyph;
            It.Width = M.Advance(C == ' ' ? ' ' : (M.HasGlyph(C) ? C : '?'));
            if (!M.HasGlyph(C)) It.Char = '?';
            if (X + It.Width > Column) {
                if (!Warned)
                    Book.Warnings.push_back(Where(Line) +
                                            ": a code line is wider than the column; it was split");
                Warned = true;
                Flush();
            }
            X += It.Width;
            L.Items.push_back(It);
        }
        Flush();
        ++Line;
        if (End == Text.size()) break;
    }
    Space(Out, BodyPx / 3);
}

void TSetter::Rule(std::vector<TFlow>& Out) {
    // An ornament: a diamond between two fading strokes.
    const int32_t W = std::min(Book.ColumnWidth / 2, 160), H = 9;
    TPicture P = Blank(W, H);
    const uint32_t Ink = S.Ink;
    // Blends ink over what the cell already holds, so strokes may overlap. Points outside the
    // picture or without strength are ignored, which spares the callers the range checks.
    auto Put = [&](int32_t X, int32_t Y, double A) {
        if (X < 0 || Y < 0 || X >= W || Y >= H || A <= 0) return;
        A = std::min(1.0, A);
        uint32_t& Cell = P.Cells[size_t(Y) * size_t(W) + size_t(X)];
        auto Mix = [A](uint32_t I, uint32_t Pa) {
            return uint32_t(std::lround(I * A + Pa * (1 - A)));
        };
        Cell = Mix(Ink >> 16 & 0xFF, Cell >> 16 & 0xFF) << 16 |
               Mix(Ink >> 8 & 0xFF, Cell >> 8 & 0xFF) << 8 | Mix(Ink & 0xFF, Cell & 0xFF);
    };
    const double Cx = W / 2.0, Cy = H / 2.0;
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            // Distance counted along the two axes, which makes equal distances a diamond. It is
            // solid up to 3.5 pixels from the centre and fades out by 4.5.
            const double D = std::fabs(X + 0.5 - Cx) + std::fabs(Y + 0.5 - Cy);
            Put(X, Y, 4.5 - D);
            // The strokes run along the middle row from 8 pixels outside the centre, leaving the
            // diamond free. At half width 78.5 they start at about 0.72 and fade to nothing at the
            // ends.
            if (Y == H / 2 && std::fabs(X + 0.5 - Cx) > 8)
                Put(X, Y, 0.8 * (1 - std::fabs(X + 0.5 - Cx) / Cx));
        }
    PictureLine(AddPicture(std::move(P), true, H), W, H, 0, 0, Out);
}

void TSetter::PictureLine(int32_t Index, int32_t W, int32_t H, int32_t Left, int32_t Right,
                          std::vector<TFlow>& Out) {
    // The space above is a flow of its own and can vanish at a page's head. The space below is
    // part of the line's descent and moves with the picture.
    Space(Out, BodyPx / 2);
    TFlow F;
    TSetLine L;
    TSetItem I;
    I.Kind = TSetItem::ikPicture;
    I.Picture = Index;
    I.Width = W;
    L.Items.push_back(I);
    L.Align = 2;
    L.LeftIndent = Left;
    L.RightIndent = Right;
    L.Ascent = H;
    L.Descent = BodyPx / 2;
    L.Height = L.Ascent + L.Descent;
    F.Lines.push_back(L);
    Out.push_back(std::move(F));
}

// Sets all cells as atoms first, shares out the column widths from them, and then builds each row
// by joining the cells' lines side by side into single lines.
void TSetter::Table(const TBlock& B, int32_t Left, int32_t Right, std::vector<TFlow>& Out) {
    const size_t Cols = B.Align.size();
    if (Cols == 0) return;
    const int32_t Column = Book.ColumnWidth - Left - Right;
    const int32_t Gap = BodyPx;
    TFontSpec F = S.Body;
    F.Size = std::max(5, S.Body.Size - 1);
    // Natural widths of the columns, then shares of the column.
    std::vector<std::vector<std::vector<TAtom>>> Cells;
    // Starting at 1 keeps the sums above zero, so even a table of empty cells divides without
    // trouble.
    std::vector<int32_t> Natural(Cols, 1), LongestWord(Cols, 1);
    for (const auto& Row : B.Rows) {
        Cells.emplace_back();
        for (size_t C = 0; C < Cols; ++C) {
            std::vector<TAtom> A;
            // A row with fewer cells than the table has columns is filled up with empty ones.
            if (C < Row.size()) AddRuns(Row[C], F, A);
            int32_t W = 0, Word = 0;
            for (const TAtom& At : A) {
                W += At.Width;
                // Adds up the atoms since the last space, which gives the width a column needs to
                // keep that word whole.
                Word = At.Kind == TAtom::akSpace ? 0 : Word + At.Width;
                LongestWord[C] = std::max(LongestWord[C], Word);
            }
            Natural[C] = std::max(Natural[C], W);
            Cells.back().push_back(std::move(A));
        }
    }
    // Columns as wide as their text when it fits; otherwise each keeps its
    // longest word and the rest of the room goes by the text's share.
    const int32_t Room = Column - Gap * int32_t(Cols - 1);
    int64_t Sum = 0, Floor = 0;
    for (size_t C = 0; C < Cols; ++C) {
        Sum += Natural[C];
        Floor += LongestWord[C];
    }
    std::vector<int32_t> Width(Cols);
    // With 300 pixels of room, natural widths 100 and 400 and longest words 40 and 60, the 200
    // left over are shared by what each still lacks: 40 + 60 * 200 / 400 = 70 and 60 + 340 * 200 /
    // 400 = 230. If even the longest words do not fit, the room is shared in their proportion,
    // with BodyPx as the least width.
    for (size_t C = 0; C < Cols; ++C) {
        if (Sum <= Room)
            Width[C] = Natural[C];
        else if (Floor >= Room)
            Width[C] = std::max<int32_t>(BodyPx, int32_t(LongestWord[C] * int64_t(Room) / Floor));
        else
            Width[C] = LongestWord[C] + int32_t((Natural[C] - LongestWord[C]) * (Room - Floor) /
                                                std::max<int64_t>(1, Sum - Floor));
    }
    Space(Out, BodyPx / 2);
    const int G = Group++;
    for (size_t R = 0; R < Cells.size(); ++R) {
        std::vector<std::vector<TSetLine>> Set;
        size_t Height = 0;
        for (size_t C = 0; C < Cols; ++C) {
            const int32_t W = Width[C];
            auto Widths = [W](size_t) { return W; };
            const uint8_t Al = B.Align[C] == 'r' ? 1 : B.Align[C] == 'c' ? 2 : 0;
            Set.push_back(Cells[R][C].empty() ? std::vector<TSetLine>{}
                                              : SetLines(Cells[R][C], Widths, false, Al, B.Line));
            Height = std::max(Height, Set.back().size());
        }
        // A row has as many lines as its tallest cell, and a row of empty cells still has one.
        for (size_t N = 0; N < std::max<size_t>(Height, 1); ++N) {
            TSetLine L;
            L.LeftIndent = Left;
            int32_t X = 0;
            for (size_t C = 0; C < Cols; ++C) {
                const int32_t Start = [&] {
                    int32_t P = 0;
                    for (size_t K = 0; K < C; ++K)
                        P += Width[K] + Gap;
                    return P;
                }();
                int32_t CellW = 0;
                if (N < Set[C].size()) CellW = Set[C][N].Width();
                // The joined line can have only one alignment, so a cell's own is made by moving
                // its start within the column. A 40 pixel text in a 100 pixel column starts at 60
                // on the right and at 30 when centred.
                int32_t Offset = 0;
                if (B.Align[C] == 'r') Offset = Width[C] - CellW;
                if (B.Align[C] == 'c') Offset = (Width[C] - CellW) / 2;
                if (N < Set[C].size() && !Set[C][N].Items.empty()) {
                    // X is how far the line has got. The gap up to the cell's start is filled with
                    // a space, unless the cell before already reaches past it.
                    if (Start + Offset > X) {
                        TSetItem Sp;
                        Sp.Kind = TSetItem::ikSpace;
                        Sp.Style = Set[C][N].Items[0].Style;
                        Sp.Width = Start + Offset - X;
                        L.Items.push_back(Sp);
                        X += Sp.Width;
                    }
                    for (const TSetItem& It : Set[C][N].Items) {
                        L.Items.push_back(It);
                        X += It.Width;
                    }
                }
            }
            Measure(L, 0, 0);
            TFlow Fl;
            // Up to 12 rows, the header included, stay together on a page; longer tables may be
            // divided between any two lines.
            Fl.Group = B.Rows.size() <= 12 ? G : -1;
            Fl.Lines.push_back(std::move(L));
            Out.push_back(std::move(Fl));
        }
        if (R == 0) {
            // A rule under the header row.
            int32_t Total = 0;
            for (int32_t W : Width)
                Total += W;
            Total += Gap * int32_t(Cols - 1);
            TPicture P = Blank(Total, 1);
            std::fill(P.Cells.begin(), P.Cells.end(), S.Ink);
            const int32_t Index = AddPicture(std::move(P), true, 1);
            TSetLine L;
            L.LeftIndent = Left;
            TSetItem I;
            I.Kind = TSetItem::ikPicture;
            I.Picture = Index;
            I.Width = Total;
            L.Items.push_back(I);
            L.Ascent = 2;
            L.Descent = 3;
            L.Height = 5;
            TFlow Fl;
            Fl.Group = B.Rows.size() <= 12 ? G : -1;
            Fl.Lines.push_back(std::move(L));
            Out.push_back(std::move(Fl));
        }
    }
    Space(Out, BodyPx / 2);
}

// Sets a list of blocks between two indents and calls itself for quotes and list items.
// AfterHeading carries from one block to the next whether a level 1 heading has just been set.
void TSetter::Blocks(const std::vector<TBlock>& List, int32_t Left, int32_t Right,
                     std::vector<TFlow>& Out, bool& AfterHeading) {
    for (size_t I = 0; I < List.size(); ++I) {
        const TBlock& B = List[I];
        switch (B.Kind) {
        case TBlock::bkHeading:
            Heading(B, Out, Out.empty());
            AfterHeading = B.Level == 1 ? true : false;
            if (B.Level > 1) AfterHeading = false;
            if (B.Level == 1) AfterHeading = true;
            // Skips the reset at the end of the loop, which would clear the flag before the next
            // paragraph could see it.
            continue;
        case TBlock::bkParagraph: {
            // The drop capital is for the first paragraph of a chapter's text at full width.
            // Quotes and list items hand down a flag of their own that starts false, so they get
            // none.
            const bool Drop = S.DropCaps && AfterHeading && Left == 0 && B.Level == 0 &&
                              !Out.empty() && Out.back().Keep;
            // Only a paragraph right after another is indented. The first one, and one after a
            // picture, list or other block, starts at the edge.
            const bool Indent = !AfterHeading && I > 0 && List[I - 1].Kind == TBlock::bkParagraph;
            Paragraph(B.Runs, S.Body, Left, Right, Indent ? S.Indent : 0, Drop, B.Line, Out);
            if (!Indent) {
                // Space between paragraphs only where they are not indented.
            }
            break;
        }
        case TBlock::bkPicture:
            Picture(B, Left, Right, Out);
            break;
        case TBlock::bkCode:
            Code(B, Left, Out);
            break;
        case TBlock::bkQuote: {
            Space(Out, BodyPx / 3);
            bool After = false;
            Blocks(B.Children, Left + BodyPx * 3 / 2, Right + BodyPx, Out, After);
            Space(Out, BodyPx / 3);
            break;
        }
        case TBlock::bkList: {
            Space(Out, BodyPx / 4);
            int Number = B.Start;
            for (const TBlock& Item : B.Children) {
                const std::string Mark =
                    B.Ordered ? std::to_string(Number++) + "." : "\xE2\x80\xA2";
                TTextStyle T;
                T.Font = S.Body;
                T.Colour = S.Ink;
                std::vector<TAtom> Prefix;
                AddText(Mark, StyleOf(T), Item.Line, Prefix);
                // The text of an item hangs this far in. The mark and a gap fill it on the first
                // line: with 22 pixels and a mark of 9 the gap is 13, so the first line begins
                // where the others do.
                const int32_t Hang = BodyPx * 3 / 2;
                int32_t W = 0;
                for (const TAtom& A : Prefix)
                    W += A.Width;
                TAtom Gap;
                // A glyph rather than a space, so the gap is neither stretched by justification
                // nor used for a line break, and the mark stays with the first word.
                Gap.Kind = TAtom::akGlyph;
                Gap.Char = 0xA0;
                Gap.Style = Prefix.empty() ? 0 : Prefix[0].Style;
                Gap.Width = std::max(2, Hang - W);
                Prefix.push_back(Gap);
                bool First = true;
                for (const TBlock& Child : Item.Children) {
                    // The first paragraph starts Hang to the left and carries the mark. Further
                    // children go through Blocks as lists of one, so none of them sees a paragraph
                    // before it and gets indented.
                    if (First && Child.Kind == TBlock::bkParagraph) {
                        Paragraph(Child.Runs, S.Body, Left + Hang, Right, -Hang, false, Child.Line,
                                  Out, Prefix);
                    } else {
                        bool After = false;
                        Blocks(std::vector<TBlock>{Child}, Left + Hang, Right, Out, After);
                    }
                    First = false;
                }
            }
            Space(Out, BodyPx / 4);
            break;
        }
        case TBlock::bkRule:
            Rule(Out);
            break;
        case TBlock::bkTable:
            Table(B, Left, Right, Out);
            break;
        // Note texts are set by Notes after the chapter's blocks, and items are handled by their
        // list above.
        case TBlock::bkNotes:
        case TBlock::bkItem:
            break;
        }
        AfterHeading = false;
    }
}

// Must run after the chapter's Blocks, since a note gets its index at its first mark. The lines
// are kept in NoteLines and take no place in the flows; FinishPage puts them at the foot of the
// pages with their marks.
void TSetter::Notes(const std::vector<TBlock>& List) {
    for (const TBlock& B : List) {
        if (B.Kind != TBlock::bkNotes) continue;
        const auto It = NoteLabels.find(File + "\n" + B.Text);
        if (It == NoteLabels.end()) continue; // a note nothing refers to
        const int32_t Note = It->second;
        NoteDefined[size_t(Note)] = 1;
        TFontSpec F = S.Body;
        F.Size = S.NoteSize;
        std::vector<TAtom> Atoms;
        TAtom A;
        A.Kind = TAtom::akAnchor;
        // The name is explicit, so a second text for the same label stops with an error about an
        // anchor defined twice.
        A.Anchor = AnchorNamed("note-" + std::to_string(Note + 1), B.Line, true);
        Atoms.push_back(A);
        TTextStyle T;
        T.Font = F;
        T.Colour = S.Ink;
        // Ends in a no-break space, which AddText makes a glyph, so the number cannot be parted
        // from the first word.
        AddText(std::to_string(Note + 1) + ".\xC2\xA0", StyleOf(T), B.Line, Atoms);
        for (const TBlock& C : B.Children) {
            if (C.Kind != TBlock::bkParagraph) continue;
            if (Atoms.size() > 3) AddText(" ", StyleOf(T), C.Line, Atoms);
            AddRuns(C.Runs, F, Atoms);
        }
        auto Widths = [&](size_t) { return Book.ColumnWidth; };
        NoteLines[size_t(Note)] = SetLines(std::move(Atoms), Widths, true, 0, B.Line);
    }
}

// Fills pages one after another with as many flows as fit, notes included, and then moves the
// break back where it would part things that belong together. Pages go to Book in the order of the
// calls.
void TSetter::Paginate(const std::vector<TFlow>& Flows) {
    const int32_t Room = Book.TextHeight;
    size_t Start = 0;
    while (Start < Flows.size()) {
        // Drop vertical space at the head of the page.
        while (Start < Flows.size() && Flows[Start].Space && !Flows[Start].NewPage)
            ++Start;
        if (Start >= Flows.size()) break;
        int32_t Used = 0;
        std::set<int32_t> Notes;
        int32_t NoteHeight = 0;
        size_t I = Start;
        bool Full = false;
        for (; I < Flows.size(); ++I) {
            const TFlow& F = Flows[I];
            // A flow that asks for a page ends the one before it; as the first flow it already has
            // what it wants.
            if (F.NewPage && I > Start) break;
            int32_t Need = F.Height();
            int32_t More = 0;
            // A note marked twice on a page takes its room once. The first note also needs BodyPx
            // for the rule above the notes, as in FinishPage.
            for (int32_t N : F.Notes)
                if (!Notes.count(N))
                    for (const TSetLine& L : NoteLines[size_t(N)])
                        More += L.Ascent + L.Descent;
            if (More && Notes.empty()) More += BodyPx;
            if (Used + Need + NoteHeight + More > Room) {
                Full = true;
                break;
            }
            Used += Need;
            NoteHeight += More;
            for (int32_t N : F.Notes)
                Notes.insert(N);
        }
        size_t End = I;
        // Only a page that overflowed is adjusted. At a wanted page start or at the end of the
        // flows the break is already right.
        if (Full && End > Start) {
            // Move lines over to keep widows, orphans, groups and headings
            // in their places; never empty the page.
            size_t J = End;
            // J is the flow that would begin the next page. The steps build on each other: of a
            // three-line paragraph with two lines fitting, the widow rule moves the second over,
            // then the orphan rule the first, so the paragraph stays whole.
            const TFlow& Next = Flows[J];
            if (Next.Para >= 0 && Next.Count > 1 && Next.Index == Next.Count - 1 && J > Start &&
                Flows[J - 1].Para == Next.Para)
                --J; // a widow: take a line with it
            if (J > Start && Flows[J - 1].Para >= 0 && Flows[J - 1].Index == 0 &&
                Flows[J - 1].Count > 1 && J < Flows.size() && Flows[J].Para == Flows[J - 1].Para)
                --J; // an orphan
            while (J > Start && J < Flows.size() && Flows[J].Group >= 0 &&
                   Flows[J - 1].Group == Flows[J].Group)
                --J;
            // Kept flows go over with what follows them. Space goes too and is dropped at the next
            // page's head.
            while (J > Start && (Flows[J - 1].Keep || Flows[J - 1].Space))
                --J;
            // If the rules lead back to the start, as with a group longer than a page, they are
            // given up and the page ends where it was full.
            if (J > Start) End = J;
        }
        // Without taking at least one flow, Start would not move and the loop would not end.
        if (End == Start) End = Start + 1; // a flow taller than the page stands alone
        FinishPage(Flows, Start, End);
        Start = End;
    }
}

// Copies the flows' lines into a page, gives their anchors its number, and puts the notes at the
// foot. The number is the count of pages so far, so pages must be finished in reading order.
void TSetter::FinishPage(const std::vector<TFlow>& Flows, size_t From, size_t To) {
    TSetPage P;
    const int32_t Page = int32_t(Book.Pages.size());
    std::vector<int32_t> Notes;
    int32_t Used = 0;
    for (size_t I = From; I < To; ++I) {
        for (const TSetLine& L : Flows[I].Lines) {
            for (const TSetItem& It : L.Items)
                if (It.Kind == TSetItem::ikAnchor) Book.Anchors[size_t(It.Anchor)].Page = Page;
            P.Lines.push_back(L);
            Used += L.Ascent + L.Descent;
        }
        for (int32_t N : Flows[I].Notes)
            if (std::find(Notes.begin(), Notes.end(), N) == Notes.end()) Notes.push_back(N);
    }
    // Trailing vertical space is dropped.
    while (!P.Lines.empty() && P.Lines.back().Items.empty()) {
        Used -= P.Lines.back().Ascent + P.Lines.back().Descent;
        P.Lines.pop_back();
    }
    if (!Notes.empty()) {
        int32_t NoteHeight = BodyPx;
        for (int32_t N : Notes)
            for (const TSetLine& L : NoteLines[size_t(N)])
                NoteHeight += L.Ascent + L.Descent;
        // Pushes the notes down to the foot: with a text area of 456, 300 used and 60 for notes
        // and rule, the gap is 96.
        const int32_t Gap = std::max(0, Book.TextHeight - Used - NoteHeight);
        TSetLine Spacer;
        Spacer.Descent = Gap;
        Spacer.Height = Gap;
        P.Lines.push_back(Spacer);
        TPicture Rule = Blank(Book.ColumnWidth / 3, 1);
        std::fill(Rule.Cells.begin(), Rule.Cells.end(), S.Ink);
        const int32_t Index = AddPicture(std::move(Rule), true, 1);
        TSetLine R;
        TSetItem I;
        I.Kind = TSetItem::ikPicture;
        I.Picture = Index;
        I.Width = Book.ColumnWidth / 3;
        R.Items.push_back(I);
        // Ascent and descent add up to BodyPx, the height counted for the rule above: 15 divides
        // into 7 and 8.
        R.Ascent = BodyPx / 2;
        R.Descent = BodyPx - R.Ascent;
        R.Height = BodyPx;
        P.Lines.push_back(R);
        // In the order of their first marks on the page. A note marked on two pages is printed on
        // both, and its anchor then holds the later one.
        for (int32_t N : Notes)
            for (const TSetLine& L : NoteLines[size_t(N)]) {
                for (const TSetItem& It : L.Items)
                    if (It.Kind == TSetItem::ikAnchor) Book.Anchors[size_t(It.Anchor)].Page = Page;
                P.Lines.push_back(L);
            }
    }
    Book.Pages.push_back(std::move(P));
}

// Makes page 0 when there is no cover, from the title, author and publisher.
void TSetter::TitlePage() {
    std::vector<TFlow> Flows;
    Space(Flows, Book.TextHeight / 4);
    // Marked as ordinary content, or Paginate would drop it at the head of the page.
    Flows.back().Space = false;
    auto Centred = [&](const std::string& Text, const TFontSpec& F, int32_t After) {
        // A missing author or publisher leaves out its space as well.
        if (Text.empty()) return;
        TTextStyle T;
        T.Font = F;
        T.Colour = S.Ink;
        std::vector<TAtom> Atoms;
        AddText(Text, StyleOf(T), 1, Atoms);
        auto Widths = [&](size_t) { return Book.ColumnWidth; };
        for (TSetLine& L : SetLines(std::move(Atoms), Widths, false, 2, 1)) {
            TFlow Fl;
            Fl.Lines.push_back(std::move(L));
            Flows.push_back(std::move(Fl));
        }
        Space(Flows, After);
    };
    TFontSpec Big = S.Heading;
    Big.Size = S.Heading.Size + 6;
    Centred(S.Title, Big, BodyPx * 2);
    TFontSpec Who = S.Body;
    Who.Size = S.Body.Size + 2;
    Centred(S.Author, Who, BodyPx * 6);
    Centred(S.Publisher, S.Body, 0);
    Paginate(Flows);
}

// Runs when all chapters are set, so that the entries exist, but before they are paginated, so
// that these pages come first in the book.
void TSetter::ContentsPages() {
    std::vector<TFlow> Flows;
    TBlock H;
    H.Kind = TBlock::bkHeading;
    H.Level = 1;
    H.Anchor = "contents";
    TRun R;
    R.Text = S.ContentsTitle;
    H.Runs.push_back(R);
    // Heading adds an entry for every level 1 heading, this one too. Cutting the list back to its
    // old length removes it.
    const size_t Entries = Book.Contents.size();
    Heading(H, Flows, false);
    Book.Contents.resize(Entries); // the contents page does not list itself
    for (const TContentsEntry& E : Book.Contents) {
        TTextStyle T;
        T.Font = S.Body;
        if (E.Level == 1) T.Font.Bold = false;
        if (E.Level == 2) T.Font.Size = std::max(5, S.Body.Size - 1);
        T.Colour = S.Ink;
        T.Link = "#" + Book.Anchors[size_t(E.Anchor)].Name;
        const int32_t Indent = E.Level == 1 ? 0 : BodyPx * 3 / 2;
        // Room kept free on the right of each line, so a long entry wraps before it reaches the
        // page numbers.
        const int32_t NumberRoom = BodyPx * 3;
        std::vector<TAtom> Atoms;
        AddText(E.Text, StyleOf(T), 0, Atoms);
        auto Widths = [&](size_t) { return Book.ColumnWidth - Indent - NumberRoom; };
        std::vector<TSetLine> Lines = SetLines(std::move(Atoms), Widths, false, 0, 0);
        TFlow F;
        F.Group = Group++;
        // The space goes into Flows before the entry itself, which is added at the end of the
        // loop, and so stands above it.
        if (E.Level == 1) Space(Flows, BodyPx / 2);
        for (size_t N = 0; N < Lines.size(); ++N) {
            TSetLine L = std::move(Lines[N]);
            L.LeftIndent = Indent;
            if (N + 1 < Lines.size()) {
                F.Lines.push_back(std::move(L));
                continue;
            }
            // The last line shares its baseline with the page number:
            // a line that does not move down, then the right-aligned number.
            TSetLine Num;
            TSetItem P;
            // The chapters have no pages yet, so the item names the anchor in place of a number.
            P.Kind = TSetItem::ikPageNumber;
            P.Style = StyleOf(T);
            P.Anchor = E.Anchor;
            Num.Items.push_back(P);
            Num.Align = 1;
            Num.Ascent = 0;
            Num.Descent = L.Descent;
            Num.Height = L.Descent;
            // The descent moves from the text to the number: a line of 12 above and 5 below the
            // baseline becomes one of 12 and one of 5, together as high as before.
            L.Descent = 0;
            L.Height = L.Ascent;
            F.Lines.push_back(std::move(L));
            F.Lines.push_back(std::move(Num));
        }
        Flows.push_back(std::move(F));
    }
    Paginate(Flows);
}

// Makes the whole book in one go: page 0, the chapters as flows, the contents pages, the chapters'
// pages, and last the check of the links. Book is moved out at the end, so a setter can run only
// once.
TSetBook TSetter::Run() {
    // Page 0: the cover, or a title page.
    if (!S.Cover.empty()) {
        TPicture C;
        try {
            C = In.Pictures(S.Cover);
        } catch (const ETypesetError& E) {
            throw ETypesetError(S.Origin + ": cover: " + E.what());
        }
        // Stretched to exactly the page size, whatever the picture's own proportions.
        C = Resample(C, S.PageWidth, S.PageHeight);
        Book.Pictures[0] = {std::move(C), false, 0};
        TSetPage Cover;
        TSetLine L;
        TSetItem I;
        I.Kind = TSetItem::ikPicture;
        I.Picture = 0;
        I.Width = S.PageWidth;
        L.Items.push_back(I);
        Cover.Lines.push_back(L);
        Book.Pages.push_back(std::move(Cover));
    } else {
        TitlePage();
    }

    // The chapters, set first so that the contents know their entries;
    // paginated after the contents pages.
    std::vector<TFlow> Body;
    for (const TChapter& Ch : In.Chapters) {
        File = Ch.File;
        Folder = Ch.Folder;
        const size_t Before = Body.size();
        // The chapter's own anchor (links to "chapter.md").
        TFlow Start;
        // The start begins the page and is kept with the next flow. A level 1 heading right after
        // it knows it by these two flags and uses the same page.
        Start.NewPage = true;
        TSetLine Mark;
        TSetItem A;
        A.Kind = TSetItem::ikAnchor;
        // The bare file name, which is also what ResolveLink makes of a link to the chapter.
        A.Anchor = AnchorNamed(std::filesystem::path(Ch.File).filename().string(), 1, false);
        Mark.Items.push_back(A);
        Start.Lines.push_back(Mark);
        Start.Keep = true;
        Body.push_back(Start);
        bool After = false;
        Blocks(Ch.Blocks, 0, 0, Body, After);
        Notes(Ch.Blocks);
        // Footnote marks: the flow lines that hold them carry their notes.
        for (size_t I = Before; I < Body.size(); ++I)
            for (const TSetLine& L : Body[I].Lines)
                for (const TSetItem& It : L.Items)
                    if (It.Kind == TSetItem::ikGlyph &&
                        Book.Styles[It.Style].Link.rfind("#note-", 0) == 0) {
                        const int32_t N = std::stoi(Book.Styles[It.Style].Link.substr(6)) - 1;
                        if (std::find(Body[I].Notes.begin(), Body[I].Notes.end(), N) ==
                            Body[I].Notes.end())
                            Body[I].Notes.push_back(N);
                    }
    }
    // Waits until all chapters are set, then reports a mark whose text was not found. The key is
    // taken apart again at its newline into file and label.
    for (const auto& [Key, N] : NoteLabels)
        if (!NoteDefined[size_t(N)])
            throw ETypesetError(Key.substr(0, Key.find('\n')) + ": the footnote [^" +
                                Key.substr(Key.find('\n') + 1) + "] has no text");
    if (S.Contents && !Book.Contents.empty()) {
        // The contents heading and entries come from no chapter, so messages about them name the
        // source of the settings.
        File = S.Origin;
        ContentsPages();
    }
    Paginate(Body);
    // Only now are the anchors of all chapters, notes and the contents known, so a link forward in
    // the book is not refused.
    for (const auto& [Target, Where] : Links)
        if (!Anchors.count(Target)) {
            std::string Message = Where;
            Message += ": a link to an anchor that does not exist: \"#";
            Message += Target;
            Message += '"';
            throw ETypesetError(Message);
        }
    return std::move(Book);
}

} // namespace

// The setter lives for this one call and refers to Input all the while. Fonts are required;
// without Hyphens words are simply not hyphenated.
TSetBook Typeset(const TTypesetInput& Input) {
    if (!Input.Fonts) throw ETypesetError("no fonts");
    TSetter S(Input);
    return S.Run();
}
