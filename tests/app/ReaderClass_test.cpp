// The reader window's portable parts: its texts and settings key, the
// stored page, the turned picture's geometry, the page-number lines, link
// targets, the slider and the fade, the print dialog's page numbers.
#include "reader/app/ReaderClass.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "reader/book/anchorz.h"
#include "reader/book/bookclass.h"
#include "reader/book/bookstyle.h"
#include "reader/book/paraclasses.h"
#include "reader/pixels/xif3.h"

using namespace pagorix;

TEST(ReaderTexts, InformationKeyAndBuildDate) {
    TBook B;
    B.Title = "War: Peace";
    B.Author = "A. Writer";
    B.Publisher = "House";
    B.Edition = "2nd ed.";
    EXPECT_EQ(BookInfoText(B), "A. Writer, War: Peace\r\nPublisher: House\r\nEdition: 2nd ed.");
    EXPECT_EQ(BookKey(B), "Books\\War Peace\\2nd ed.");
    B.Title = "";
    EXPECT_EQ(BookKey(B), "Books\\Default\\2nd ed.");
    EXPECT_EQ(BuildDate(), "08/10/2001, 11:53:46 AM");
}

TEST(ReaderTexts, DialogPagesAreSixteenBits) {
    struct TCase {
        int32_t Page;
        uint16_t Dialog;
    } Cases[] = {{-5, 0}, {0, 0}, {7, 7}, {65535, 65535}, {65536, 65535}, {INT32_MAX, 65535}};
    for (const TCase& C : Cases)
        EXPECT_EQ(DialogPage(C.Page), C.Dialog) << C.Page;
}

TEST(ReaderTexts, PrintersBelow96DotsPerInchPrintAtScaleOne) {
    struct TCase {
        int32_t DotsPerInch;
        uint32_t Scale;
    } Cases[] = {{-96, 1},
                 {0, 1},
                 {72, 1},
                 {95, 1},
                 {96, 1},
                 {191, 1},
                 {192, 2},
                 {300, 3},
                 {600, 6},
                 {1200, 12},
                 {INT32_MAX, INT32_MAX / 96}};
    for (const TCase& C : Cases)
        EXPECT_EQ(PrintScale(C.DotsPerInch), C.Scale) << C.DotsPerInch;
}

TEST(ReaderTexts, ADamagedPageIsNamedWithTheLoadersWords) {
    EXPECT_EQ(DamagedPageText(7, "page block at offset 4096: damaged bzip2 data at offset 4105"),
              "Page 7 of this book is damaged and cannot be shown:\r\n"
              "page block at offset 4096: damaged bzip2 data at\r\noffset 4105");
}

TEST(ReaderTexts, WrapBreaksAtSpacesOnly) {
    struct TCase {
        const char* Text;
        size_t Width;
        const char* Wrapped;
    } Cases[] = {
        {"a bb ccc", 4, "a bb\r\nccc"},
        {"abcdefgh ij", 3, "abcdefgh\r\nij"}, // a long word keeps a line of its own
        {"one two", 7, "one two"},
        {"", 5, ""},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(WrapText(C.Text, C.Width), C.Wrapped) << C.Text;
}

TEST(ReaderTexts, StoredPageIsAWholeNumberOrZero) {
    struct TCase {
        const char* Text;
        int32_t Page;
    } Cases[] = {{"0", 0},
                 {"42", 42},
                 {"-7", -7},
                 {"  15", 15},
                 {"+3", 3},
                 {"2147483647", INT32_MAX},
                 {"-2147483648", INT32_MIN},
                 {"2147483648", 0},
                 {"12a", 0},
                 {"", 0},
                 {"-", 0},
                 {"1 ", 0},
                 {"$1F", 31},
                 {"-$10", -16},
                 {"0x2a", 42},
                 {"$FFFFFFFE", -2},
                 {"$100000000", 0},
                 {"$", 0},
                 {"$1G", 0},
                 {"12e", 0}};
    for (const TCase& C : Cases)
        EXPECT_EQ(StoredPage(C.Text), C.Page) << C.Text;
}

namespace {

// The page point of window point (X, Y), as the table of the mouse turn
// gives it: 1: W - X, H - Y; 2: H - Y, X; 3: Y, W - X; then a coordinate
// not less than the page's side becomes 0.
void Clicked(uint8_t O, int32_t W, int32_t H, int32_t X, int32_t Y, int32_t PageW, int32_t PageH,
             int32_t& PX, int32_t& PY) {
    PX = O == 0 ? X : O == 1 ? W - X : O == 2 ? H - Y : Y;
    PY = O == 0 ? Y : O == 1 ? H - Y : O == 2 ? X : W - X;
    if (PX >= PageW) PX = 0;
    if (PY >= PageH) PY = 0;
}

} // namespace

TEST(ReaderDisplay, TurnedPointsComeFromTheTurnedPage) {
    struct TCase {
        uint8_t Orientation;
        int32_t W, H, X, Y; // the window and the point in it
        int32_t SX, SY;     // the cell of a 300 x 200 page
    } Cases[] = {
        {0, 300, 200, 10, 20, 10, 20}, {1, 300, 200, 10, 20, 290, 180}, {1, 300, 200, 0, 0, 0, 0},
        {1, 300, 200, 299, 199, 1, 1}, {2, 200, 300, 5, 7, 293, 5},     {2, 200, 300, 0, 0, 0, 0},
        {3, 200, 300, 5, 7, 7, 195},   {3, 200, 300, 0, 299, 299, 0},
    };
    for (const TCase& C : Cases) {
        int32_t SX = -1, SY = -1;
        TurnedSource(C.Orientation, C.W, C.H, C.X, C.Y, 300, 200, SX, SY);
        EXPECT_EQ(SX, C.SX) << int(C.Orientation) << " " << C.X << "," << C.Y;
        EXPECT_EQ(SY, C.SY) << int(C.Orientation) << " " << C.X << "," << C.Y;
    }
}

TEST(ReaderDisplay, TurnedPictureShowsWhereEveryClickGoesEdgesIncluded) {
    // A 7 x 4 page: each pixel of every edge of the turned window shows the
    // cell a click on it reaches, and the picture shows every cell once.
    const int32_t PW = 7, PH = 4;
    TXif Page(PW, PH);
    for (int32_t y = 0; y < PH; ++y)
        for (int32_t x = 0; x < PW; ++x)
            Page.SetCell(x, y, TCell(y * PW + x + 1));
    for (uint8_t O = 0; O < 4; ++O) {
        SCOPED_TRACE(int(O));
        const int32_t W = O < 2 ? PW : PH, H = O < 2 ? PH : PW;
        TXif Turned{uint32_t(W), uint32_t(H)};
        Turned.Clear(0);
        TurnPicture(O, Page, Turned);
        std::vector<int> Shown(size_t(PW * PH), 0);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                int32_t PX, PY, SX, SY;
                Clicked(O, W, H, x, y, PW, PH, PX, PY);
                TurnedSource(O, W, H, x, y, PW, PH, SX, SY);
                const bool Edge = x == 0 || y == 0 || x == W - 1 || y == H - 1;
                if (Edge) {
                    EXPECT_EQ(SX, PX) << x << "," << y;
                    EXPECT_EQ(SY, PY) << x << "," << y;
                }
                EXPECT_EQ(Turned.CellAt(x, y), Page.CellAt(PX, PY)) << x << "," << y;
                ++Shown[size_t(PY) * size_t(PW) + size_t(PX)];
            }
        EXPECT_EQ(Shown, std::vector<int>(size_t(PW * PH), 1));
    }
}

TEST(ReaderDisplay, NumberLineHoldsOneDigitPictureADigit) {
    auto Line = NumberLine(305, 10);
    EXPECT_EQ(Line->Align, laCentre);
    ASSERT_EQ(Line->Items.size(), 3u);
    const uint16_t Codes[] = {13, 10, 15};
    for (size_t I = 0; I < 3; ++I) {
        EXPECT_EQ(Line->Items[I].Code, Codes[I]);
        EXPECT_EQ(Line->Items[I].Style, siGlyph);
    }
}

TEST(HiddenControls, LinkTargets) {
    InitStyles();
    TStyle S;
    S.Kind = skPicture;
    S.LinkText = "#start";
    const int32_t ToAnchor = RegisterStyle(S);
    S.LinkText = "http://example.com/";
    const int32_t ToWeb = RegisterStyle(S);
    Anchors = {{"start", 0}, {"end", 2}};
    struct TCase {
        uint16_t Code;
        int32_t Style;
        const char* Target;
    } Cases[] = {
        {0, ToAnchor, "#start"},
        {0, ToWeb, "http://example.com/"},
        {1, siAnchorPage, "#end"}, // a page-number reference names its anchor
        {9, siAnchorPage, ""},     // ... one the book lacks leads nowhere
        {0, siPicture, ""},        // no link text
        {0, 999, ""},              // no such style
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(LinkTarget(TViewItem(C.Code, uint16_t(C.Style))), C.Target) << C.Style;
    Anchors.clear();
    InitStyles();
}

TEST(HiddenControls, SliderKnobAndPage) {
    struct TKnob {
        int32_t Page, Pages, Length, A, E;
    } Knobs[] = {
        {0, 10, 100, 3, 13},      // pushed off the top end
        {9, 10, 100, 88, 98},     // and off the bottom end
        {500, 1000, 100, 48, 52}, // at least 3 rows apart
        {1, 20, 50, 3, 7},        // 2.5 rows a page: 2.5 rounds to 2, 4.5 to 4
    };
    for (const TKnob& K : Knobs) {
        int32_t A = 0, E = 0;
        KnobRows(K.Page, K.Pages, K.Length, A, E);
        EXPECT_EQ(A, K.A) << K.Page << " of " << K.Pages;
        EXPECT_EQ(E, K.E) << K.Page << " of " << K.Pages;
    }
    struct TJump {
        int32_t Y, Top, Bottom, Pages, Page;
    } Jumps[] = {
        {55, 55, 355, 10, 0},
        {84, 55, 355, 10, 0},
        {85, 55, 355, 10, 1},
        {354, 55, 355, 10, 9},
        {40, 55, 355, 10, 0},
        {0, 55, 355, 10, -1},
        {10, 0, 1, INT32_MAX, INT32_MAX},
        {-10, 0, 1, INT32_MAX, -INT32_MAX},
    };
    for (const TJump& J : Jumps)
        EXPECT_EQ(SliderPage(J.Y, J.Top, J.Bottom, J.Pages), J.Page) << J.Y;
}

TEST(HiddenControls, FadeRisesHoldsAndFallsAndTheHighlightFollows) {
    // Steps from the start of a fade (tick -10) with peak 80: the intensity
    // after each numbered step.
    struct TStep {
        int Steps;
        int32_t Tick;
        double Intensity;
    } Steps[] = {{1, -9, 8},   {9, -1, 72},  {10, 0, 72},   {11, 1, 80},
                 {90, 80, 80}, {91, 81, 78}, {130, 120, 0}, {131, FadeIdle, 0}};
    int32_t Tick = -10;
    double Intensity = 0;
    int Done = 0;
    for (const TStep& S : Steps) {
        while (Done < S.Steps) {
            FadeStep(Tick, Intensity, 80);
            ++Done;
        }
        EXPECT_EQ(Tick, S.Tick) << S.Steps;
        EXPECT_DOUBLE_EQ(Intensity, S.Intensity) << S.Steps;
    }
    Tick = -10;
    FadeStep(Tick, Intensity, 50);
    EXPECT_DOUBLE_EQ(Intensity, 5);

    struct TLevel {
        double Intensity;
        uint8_t Level;
    } Levels[] = {{0, 250}, {1, 247}, {100, 0}, {-10, 255}, {150, 0}};
    for (const TLevel& L : Levels)
        EXPECT_EQ(HighlightLevel(L.Intensity), L.Level) << L.Intensity;
}
