// Surfaces: the font description, when a style change reaches the text
// device, multi-line text, the trapezoid fill and the fixed text device.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "reader/book/bookstyle.h"
#include "reader/book/paraclasses.h"
#include "reader/imaging/surfaces.h"

namespace {

// Records what the surface asks of its device.
struct TRecorder : TTextDevice {
    // Selections, releases and drawn texts in the order they arrive. Measuring leaves no entry
    // here, so tests that care about it count it separately.
    std::vector<std::string> calls;
    int32_t height = 10;
    void SelectFont(const TLogFont& F, uint32_t C) override {
        // The colour is logged in decimal: 0x0000FF appears as 255.
        calls.push_back("select " + std::string(F.lfFaceName) + " " + std::to_string(C));
    }
    void ReleaseFont() override { calls.push_back("release"); }
    // Three units a character, and a height that grows with the length: "ab" measures 6 by 12.
    // Unequal heights let a test see which line's height was used to move down.
    TTextExtent MeasureText(const std::string& S) override {
        return {int32_t(S.size()) * 3, height + int32_t(S.size())};
    }
    int32_t TextAscent() override { return 7; }
    void DrawText(const std::string& S, int32_t X, int32_t Y) override {
        calls.push_back("draw '" + S + "' " + std::to_string(X) + "," + std::to_string(Y));
    }
};

// Kind is set to skChar because SelectStyle passes over styles that are not text.
TStyle TextStyle(const std::string& Face, int32_t Size, int32_t Colour, uint8_t Bits = 0) {
    TStyle s;
    s.Kind = skChar;
    SetFontName(s.Font, Face);
    s.Font.Size = Size;
    s.Font.Colour = Colour;
    s.Font.StyleBits = Bits;
    return s;
}

// The style list is global, so it is reset before and after each test; indexes from AddStyle are
// valid only within one test.
struct SurfaceFixture : ::testing::Test {
    void SetUp() override { InitStyles(); }
    void TearDown() override { InitStyles(); }
};
using SurfaceStyles = SurfaceFixture;

} // namespace

TEST(SurfaceFonts, LogFontFromStyleFont) {
    // The height is the point size times 96/72, cut towards zero and negated: 12 gives -16, and 11
    // gives 14.67 and so -14. Bits 1, 2, 4 and 8 stand for bold, italic, underline and strike-out,
    // so 5 is bold and underlined; the upper four bits change nothing.
    struct Case {
        int32_t size;
        uint8_t bits;
        int32_t height, weight;
        uint8_t italic, underline, strike;
    } cases[] = {
        {12, 0, -16, 400, 0, 0, 0}, {9, 0, -12, 400, 0, 0, 0},    {10, 0, -13, 400, 0, 0, 0},
        {11, 0, -14, 400, 0, 0, 0}, {5, 5, -6, 700, 0, 1, 0},     {8, 2, -10, 400, 1, 0, 0},
        {8, 8, -10, 400, 0, 0, 1},  {8, 0xF0, -10, 400, 0, 0, 0}, {-10, 0, 13, 400, 0, 0, 0},
        {0, 15, 0, 700, 1, 1, 1},
    };
    for (const Case& c : cases) {
        TStyleFont f;
        f.Name = "Serif";
        f.Size = c.size;
        f.StyleBits = c.bits;
        TLogFont lf;
        // Filled with junk first, so that a field MakeLogFont forgets to set cannot pass as zero.
        std::memset(&lf, 0xCC, sizeof lf);
        TSurface::MakeLogFont(lf, f);
        EXPECT_EQ(lf.lfHeight, c.height) << c.size;
        EXPECT_EQ(lf.lfWeight, c.weight) << int(c.bits);
        EXPECT_EQ(lf.lfItalic, c.italic);
        EXPECT_EQ(lf.lfUnderline, c.underline);
        EXPECT_EQ(lf.lfStrikeOut, c.strike);
        EXPECT_EQ(lf.lfCharSet, 1);
        // The fields are joined with OR, which is zero only if each one is.
        EXPECT_EQ(lf.lfWidth | lf.lfEscapement | lf.lfOrientation, 0);
        EXPECT_EQ(lf.lfOutPrecision | lf.lfClipPrecision | lf.lfQuality | lf.lfPitchAndFamily, 0);
        EXPECT_STREQ(lf.lfFaceName, "Serif");
        // The rest of the face field is zero, as in a zeroed description.
        for (size_t i = 5; i < sizeof lf.lfFaceName; ++i)
            EXPECT_EQ(lf.lfFaceName[i], 0);
    }
    // Four thirds of INT32_MAX is about 2.86 billion, which does not fit; the result must stop at
    // INT32_MIN and not wrap round to a positive height.
    EXPECT_EQ(FontHeightForPoints(INT32_MAX), INT32_MIN);
}

TEST(SurfaceFonts, FaceNamesAreCutToThirtyOneCharacters) {
    // The face field holds 32 characters with its closing zero. 30 and 31 fit whole, while 32 and
    // 200 must be cut to 31 and still be terminated, or strlen would run on.
    for (size_t n : {0u, 30u, 31u, 32u, 200u}) {
        TStyleFont f;
        f.Name = std::string(n, 'F');
        TLogFont lf, plain;
        TSurface::MakeLogFont(lf, f);
        MakePlainLogFont(plain, f.Name, 10);
        EXPECT_EQ(std::strlen(lf.lfFaceName), std::min<size_t>(n, 31)) << n;
        EXPECT_EQ(std::strlen(plain.lfFaceName), std::min<size_t>(n, 31)) << n;
        EXPECT_EQ(plain.lfHeight, -13);
        EXPECT_EQ(plain.lfWeight, 400);
        EXPECT_EQ(plain.lfCharSet, 1);
    }
}

TEST_F(SurfaceStyles, SelectStyleSkipsTheSameStyleAndNonTextStyles) {
    const int32_t a = AddStyle(TextStyle("A", 10, 0x0000FF));
    const int32_t b = AddStyle(TextStyle("B", 12, 0x00FF00));
    TSurface s(4, 4);
    auto dev = std::make_unique<TRecorder>();
    // The surface takes ownership of the device; this plain pointer is good for as long as the
    // surface keeps it.
    TRecorder* rec = dev.get();
    s.SetTextDevice(std::move(dev));
    struct Step {
        int32_t index;
        std::vector<std::string> calls; // what reaches the device
        int32_t selected;               // StyleIndex afterwards
    } steps[] = {
        {a, {"release", "select A 255"}, a},
        {a, {}, a},         // unchanged: no device call
        {siPicture, {}, a}, // picture and glyph styles keep the font
        {siGlyph, {}, a},
        {siAnchorPage, {}, a},
        {9999, {}, a}, // no such style
        {-1, {}, a},
        {b, {"release", "select B 65280"}, b},
        {a, {"release", "select A 255"}, a},
    };
    for (const Step& st : steps) {
        // Each step is compared with its own calls alone.
        rec->calls.clear();
        s.SelectStyle(st.index);
        EXPECT_EQ(rec->calls, st.calls) << st.index;
        EXPECT_EQ(s.StyleIndex, st.selected) << st.index;
    }
    s.ReleaseFont();
    // With the font given back no style counts as selected, which -1 stands for.
    EXPECT_EQ(s.StyleIndex, -1);
}

TEST_F(SurfaceStyles, ChosenStylesReachTheDeviceOnlyForWhatTheirFontsRecordLacks) {
    // A device that keeps metrics per font, as GDI's does, and counts.
    struct TKeeping : TRecorder {
        // One record per font, shared by both devices. Looking up a new font creates an empty
        // record, and an unordered_map keeps its elements in place as it grows, so pointers handed
        // out by Metrics stay valid.
        std::unordered_map<TFontKey, TFontMetrics, TFontKeyHash>* Known;
        // Measuring does not appear in calls, so these counters show whether an answer came from
        // the device or from the record.
        int measures = 0, ascents = 0;
        TTextExtent MeasureText(const std::string& S) override {
            ++measures;
            return TRecorder::MeasureText(S);
        }
        int32_t TextAscent() override {
            ++ascents;
            return TRecorder::TextAscent();
        }
        TFontMetrics* Metrics(const TLogFont& F) override { return &(*Known)[TFontKey(F)]; }
    };
    // Declared before the surfaces, so it is destroyed after the devices that point to it.
    std::unordered_map<TFontKey, TFontMetrics, TFontKeyHash> Known;
    const int32_t a = AddStyle(TextStyle("A", 10, 0x0000FF));
    const int32_t b = AddStyle(TextStyle("B", 12, 0x00FF00));
    TSurface s(4, 4), t(4, 4);
    auto dev = std::make_unique<TKeeping>(), other = std::make_unique<TKeeping>();
    TKeeping* rec = dev.get();
    TKeeping* rec2 = other.get();
    rec->Known = rec2->Known = &Known;
    s.SetTextDevice(std::move(dev));
    t.SetTextDevice(std::move(other));
    struct Step {
        const char* what;
        // Does the step and returns a number to compare; a step with nothing to measure returns 0
        // through the comma operator.
        std::function<int32_t()> act;
        int32_t result;
        std::vector<std::string> calls; // what reaches the device
        int measures;
    } steps[] = {
        {"choose a", [&] { return s.ChooseStyle(a), 0; }, 0, {}, 0},
        {"first x in a", [&] { return s.TextWidth("x"); }, 3, {"release", "select A 255"}, 1},
        {"x again", [&] { return s.TextWidth("x"); }, 3, {}, 0},
        {"its height is known too", [&] { return s.TextHeight("x"); }, 11, {}, 0},
        {"choose b, measure x",
         [&] { return s.ChooseStyle(b), s.TextWidth("x"); },
         3,
         {"release", "select B 65280"},
         1},
        {"back to a: known, nothing selected",
         [&] { return s.ChooseStyle(a), s.TextWidth("x"); },
         3,
         {},
         0},
        {"ascent of a is new", [&] { return s.TextAscent(); }, 7, {"release", "select A 255"}, 0},
        {"and kept", [&] { return s.TextAscent(); }, 7, {}, 0},
        {"short texts are kept",
         [&] { return s.TextWidth("0000") + s.TextWidth("0000"); },
         24,
         {},
         1},
        {"a picture style changes nothing",
         [&] { return s.ChooseStyle(siGlyph), s.StyleIndex; },
         a,
         {},
         0},
        {"drawing selects what is chosen",
         [&] { return s.ChooseStyle(b), s.DrawText("y", 1, 2), 0; },
         0,
         {"release", "select B 65280", "draw 'y' 1,2"},
         0},
    };
    for (const Step& st : steps) {
        rec->calls.clear();
        // The counter runs through all steps, so the difference belongs to this one.
        const int before = rec->measures;
        EXPECT_EQ(st.act(), st.result) << st.what;
        EXPECT_EQ(rec->calls, st.calls) << st.what;
        EXPECT_EQ(rec->measures - before, st.measures) << st.what;
    }
    // Another surface of the same device kind knows a's metrics already.
    const uint64_t asked = t.DeviceQueries;
    t.ChooseStyle(a);
    EXPECT_EQ(t.TextWidth("x"), 3);
    EXPECT_EQ(t.TextAscent(), 7);
    EXPECT_EQ(t.DeviceQueries, asked);
    EXPECT_EQ(rec2->measures + rec2->ascents, 0);
    EXPECT_TRUE(rec2->calls.empty());
    // A text no record holds (no style chosen) always asks the device.
    t.ReleaseFont();
    EXPECT_EQ(t.TextWidth("x"), 3);
    EXPECT_EQ(t.TextWidth("x"), 3);
    // Both calls were for the same text, yet with no record to keep the answer each one reaches
    // the device.
    EXPECT_EQ(rec2->measures, 2);
}

TEST(SurfaceText, DrawTextAndDrawLines) {
    struct Case {
        std::string text;
        std::vector<std::string> calls;
    } cases[] = {
        {"", {"draw ' ' 20,65"}},
        {"a\rb", {"draw 'a' 20,65", "draw 'b' 20,76"}},
        {"ab\r\n\r\ncd", {"draw 'ab' 20,65", "draw ' ' 20,77", "draw 'cd' 20,88"}},
        {"x\n\ny", {"draw 'xy' 20,65"}},
        {"last\r",
         {"draw 'last' 20,65", "draw ' ' 20,79"}}, // the added CR makes an empty last line
    };
    for (const Case& c : cases) {
        TSurface s(4, 4);
        auto dev = std::make_unique<TRecorder>();
        TRecorder* rec = dev.get();
        s.SetTextDevice(std::move(dev));
        // Drops whatever setting the device may have logged.
        rec->calls.clear();
        s.DrawLines(c.text, 20, 65);
        EXPECT_EQ(rec->calls, c.calls) << c.text;
        rec->calls.clear();
        // DrawText itself sends nothing for an empty text; the space above comes from DrawLines.
        s.DrawText("", 1, 1);
        EXPECT_TRUE(rec->calls.empty());
    }
}

TEST(SurfaceText, FixedDeviceDrawsBoxesInTheTextColourAndClips) {
    TSurface s(12, 20);
    s.SetTextDevice(std::make_unique<TFixedText>(s)); // GDI is the default under Windows
    s.Clear(0x00FFFFFF);
    TLogFont lf;
    MakePlainLogFont(lf, "X", 9);              // height 12
    // The font goes straight to the device, so no style list is needed here.
    s.TextDevice().SelectFont(lf, 0x00332211); // COLORREF: red 0x11, blue 0x33
    const int32_t adv = TFixedText::Advance('A', 12, false);
    // The width is the plain sum of the advances, with no kerning between neighbours.
    EXPECT_EQ(s.TextWidth("A A"), adv + TFixedText::Advance(' ', 12, false) + adv);
    EXPECT_EQ(s.TextHeight("A"), 12);
    EXPECT_EQ(s.TextAscent(), 9);
    s.DrawText("A", 2, 3);
    EXPECT_EQ(s.CellAt(2, 3), 0x00112233u);
    // The box covers rows 3 to 14 and leaves the last column of the advance blank, so its bottom
    // right cell is at 2 + adv - 2, 3 + 11.
    EXPECT_EQ(s.CellAt(2 + adv - 2, 3 + 11), 0x00112233u);
    EXPECT_EQ(s.CellAt(2 + adv - 1, 3), 0x00FFFFFFu); // the gap after the glyph
    EXPECT_EQ(s.CellAt(2, 3 + 12), 0x00FFFFFFu);
    EXPECT_EQ(s.CellAt(1, 3), 0x00FFFFFFu);
    s.DrawText("WWWW", -20, 15); // off the left and bottom: clipped, no fault
    // Adding the 12 rows of the box to this position goes beyond INT32_MAX, so clipping has to
    // cope with more than a text just past the edge.
    s.DrawText("W", INT32_MAX - 2, INT32_MAX - 2);
}

TEST(SurfacePage, ThePageSurfaceIsTheBookItemMeasurer) {
    // PageSurface is global and is put back at the end, since A and B are locals and a pointer
    // left to either would dangle.
    TSurface* Saved = PageSurface;
    TSurface A(8, 8), B(8, 8);
    auto DeviceA = std::make_unique<TRecorder>(), DeviceB = std::make_unique<TRecorder>();
    // The same text measures 12 high in A and 22 in B, which tells the two surfaces apart.
    DeviceB->height = 20;
    A.SetTextDevice(std::move(DeviceA));
    B.SetTextDevice(std::move(DeviceB));
    PageSurface = &A;
    ASSERT_NE(ItemMeasurer, nullptr);
    EXPECT_EQ(ItemMeasurer->TextWidth("abcd"), 12);
    EXPECT_EQ(ItemMeasurer->TextHeight("ab"), 12);
    PageSurface = &B; // measures in whichever surface is the page surface now
    EXPECT_EQ(ItemMeasurer->TextHeight("ab"), 22);
    EXPECT_EQ(ItemMeasurer->TextAscent(), 7);
    PageSurface = nullptr;
    // The measurer exists only while there is a page surface, so callers must expect null.
    EXPECT_EQ(ItemMeasurer, nullptr);
    PageSurface = Saved;
}

TEST(SurfaceHelpers, FillTrapezoidRows) {
    struct Case {
        // The shape starts as a point at x0, y0 and widens to the span from xl to xr at row y1.
        // The point itself has no width, so row y0 stays blank, and the right end is not filled: 1
        // to 5 covers columns 1 to 4.
        int32_t x0, y0, xl, xr, y1;
        std::vector<std::string> rows; // '#' filled, top row first
    } cases[] = {
        {1, 0, 1, 5, 4, {"........", ".#......", ".##.....", ".###....", ".####..."}},
        // Steps of 0.5: the halves 3.5 and 2.5 round to the even 4 and 2.
        {4, 0, 2, 6, 4, {"........", "....#...", "...##...", "..###...", "..####.."}},
        // A triangle reaching off the view is cut, not written outside.
        {-2, 1, -6, 9, 3, {"........", "........", "####....", "########"}},
    };
    for (const Case& c : cases) {
        TXif v(8, int32_t(c.rows.size()));
        v.Clear(0);
        FillTrapezoid(v, c.x0, c.y0, c.xl, c.xr, c.y1, 7);
        for (size_t y = 0; y < c.rows.size(); ++y) {
            // Comparing whole rows as text makes a failure print the shape that was drawn.
            std::string row;
            for (int32_t x = 0; x < 8; ++x)
                row += v.CellAt(x, int32_t(y)) == 7 ? '#' : '.';
            EXPECT_EQ(row, c.rows[y]) << c.x0 << " row " << y;
        }
    }
    TXif v(4, 4);
    v.Clear(0);
    // With no rows between top and bottom the sides have no slope to follow.
    FillTrapezoid(v, 1, 2, 0, 3, 2, 7); // Y1 = Y0: refused, nothing drawn
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(v.CellAt(x, y), 0u);
}
