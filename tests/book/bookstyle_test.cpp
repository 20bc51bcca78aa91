// Styles: the built-ins, the loose comparison and find-or-add.
#include "reader/book/bookstyle.h"

#include <gtest/gtest.h>

#include "base/MyClasses.h"

namespace {

TStyle Make(uint8_t Kind, const std::string& Name = "", int32_t Size = 0, int32_t Colour = 0,
            const std::string& Link = "", uint8_t Bits = 0) {
    TStyle S;
    S.Kind = Kind;
    SetFontName(S.Font, Name);
    S.Font.Size = Size;
    S.Font.Colour = Colour;
    S.Font.StyleBits = Bits;
    S.LinkText = Link;
    return S;
}

class Bookstyle : public testing::Test {
  protected:
    void SetUp() override { InitStyles(); }
    void TearDown() override { InitStyles(); }
};

} // namespace

TEST_F(Bookstyle, FiveBuiltIns) {
    ASSERT_EQ(Styles.size(), 5u);
    const uint8_t Kinds[] = {0, 2, 4, 0, 0};
    for (int I = 0; I < 5; ++I) {
        EXPECT_EQ(StyleKind(I), Kinds[I]);
        EXPECT_EQ(StyleAt(I)->Font.Name, "");
        EXPECT_EQ(StyleAt(I)->Font.NameSum, 0);
        EXPECT_EQ(StyleAt(I)->LinkText, "");
    }
    EXPECT_EQ(StyleAt(5), nullptr);
    EXPECT_EQ(StyleAt(-1), nullptr);
    EXPECT_EQ(StyleKind(70000), 0);
}

TEST_F(Bookstyle, RegistrationFindsTheFirstEqualStyle) {
    const int32_t Serif = RegisterStyle(Make(1, "Serif", 12, 0x10));
    ASSERT_EQ(Serif, 5);
    struct TCase {
        const char* Name;
        TStyle Style;
        int32_t Index; // -1: a new entry
    } Cases[] = {
        {"like built-in 3 resolves to 0", Make(0), 0},
        {"a picture style equals built-in 0 too", Make(2), 0},
        {"same font, other colour: new", Make(1, "Serif", 12, 0x11), -1},
        {"same font: found", Make(1, "Serif", 12, 0x10), Serif},
        {"same name sum, other name: found", Make(1, "Sfrie", 12, 0x10), Serif},
        {"other style bits: new", Make(1, "Serif", 12, 0x10, "", 1), -1},
        {"linked pictures, fonts differ: one style", Make(2, "A", 1, 0, "#a"), -1},
        {"...found again", Make(2, "B", 9, 5, "#a"), 8},
        {"other link: new", Make(2, "", 0, 0, "#b"), -1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const size_t Before = Styles.size();
        const int32_t I = RegisterStyle(C.Style);
        if (C.Index < 0) {
            EXPECT_EQ(I, int32_t(Before));
            EXPECT_EQ(Styles.size(), Before + 1);
        } else {
            EXPECT_EQ(I, C.Index);
            EXPECT_EQ(Styles.size(), Before);
        }
    }
}

TEST_F(Bookstyle, ComparisonRules) {
    struct TCase {
        const char* Name;
        TStyle A, B;
        bool Same;
    } Cases[] = {
        {"kinds differ, fonts and links equal", Make(0), Make(4), true},
        {"kinds differ, fonts differ", Make(0), Make(2, "X"), false},
        {"both kind 1, fonts differ in size", Make(1, "X", 9), Make(1, "X", 10), false},
        {"both kind 2, fonts differ", Make(2, "X", 9), Make(2, "Y", 10), true},
        {"links differ", Make(2, "", 0, 0, "a"), Make(2, "", 0, 0, "b"), false},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(SameStyle(C.A, C.B), C.Same) << C.Name;
}

TEST_F(Bookstyle, StoredSumIsComparedButRecomputedWhenAdded) {
    TMemFile F;
    auto Str = [&](const std::string& S) {
        const int32_t N = int32_t(S.size());
        F.Write(&N, 4);
        F.Write(S.data(), N);
    };
    Str("Arial");
    const uint8_t Bits = 2;
    const int32_t Size = 11, Colour = 0x00112233, Sum = 1234;
    F.Write(&Bits, 1);
    F.Write(&Size, 4);
    F.Write(&Colour, 4);
    F.Write(&Sum, 4);
    const uint8_t Kind = 1;
    F.Write(&Kind, 1);
    Str("");
    F.Seek(0);
    TStyle S;
    ReadStyle(S, F);
    EXPECT_EQ(S.Font.Name, "Arial");
    EXPECT_EQ(S.Font.NameSum, 1234);
    EXPECT_EQ(S.Font.StyleBits, 2);
    EXPECT_EQ(S.Font.Size, 11);
    EXPECT_EQ(S.Font.Colour, 0x00112233);
    EXPECT_EQ(S.LinkText, "");
    EXPECT_EQ(F.GetPosition(), F.GetSize());

    TStyle BySum = Make(1, "", 11, 0x00112233, "", 2);
    BySum.Font.NameSum = 1234; // a different name with the stored sum
    const int32_t I = RegisterStyle(S);
    EXPECT_EQ(StyleAt(I)->Font.NameSum, 'A' + 'r' + 'i' + 'a' + 'l');
    EXPECT_EQ(FindStyle(BySum), -1); // the list holds the recomputed sum

    // A record cut anywhere is refused.
    for (int32_t Cut = 0; Cut < F.GetSize(); ++Cut) {
        TMemFile Short;
        Short.Data.assign(F.Data.begin(), F.Data.begin() + Cut);
        EXPECT_THROW(ReadStyle(S, Short), EBookError) << Cut;
    }
}

TEST_F(Bookstyle, ResetStylesKeepsTheBuiltIns) {
    ResetStyles();
    EXPECT_EQ(Styles.size(), 5u);
    TStyle* Third = StyleAt(3);
    RegisterStyle(Make(1, "A", 1));
    RegisterStyle(Make(1, "B", 2));
    ASSERT_EQ(Styles.size(), 7u);
    ResetStyles();
    ASSERT_EQ(Styles.size(), 5u);
    EXPECT_EQ(StyleAt(3), Third);
}
