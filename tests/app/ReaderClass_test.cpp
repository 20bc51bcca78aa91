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

TEST(ReaderDisplay, TurnedPointsComeFromTheTurnedPage) {
    struct TCase {
        uint8_t Orientation;
        int32_t W, H, X, Y; // the window and the point in it
        int32_t SX, SY;     // the cell of a 300 x 200 page
    } Cases[] = {
        {0, 300, 200, 10, 20, 10, 20},   {0, 300, 200, -3, 500, 0, 199},
        {1, 300, 200, 10, 20, 290, 180}, {1, 300, 200, 0, 0, 299, 199},
        {2, 200, 300, 5, 7, 293, 5},     {3, 200, 300, 5, 7, 7, 195},
    };
    for (const TCase& C : Cases) {
        int32_t SX = -1, SY = -1;
        TurnedSource(C.Orientation, C.W, C.H, C.X, C.Y, 300, 200, SX, SY);
        EXPECT_EQ(SX, C.SX) << int(C.Orientation) << " " << C.X << "," << C.Y;
        EXPECT_EQ(SY, C.SY) << int(C.Orientation) << " " << C.X << "," << C.Y;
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
