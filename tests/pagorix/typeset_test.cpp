// The typesetter over fixed metrics (every character 7 pixels at 11
// points, lines 15 pixels): tables of layout cases, each checked on the
// set pages.
#include <gtest/gtest.h>

// g++ 12 warns wrongly about std::string concatenations (its bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <functional>
#include <set>

#include "tools/pagorix-pack/hyphenate.h"
#include "tools/pagorix-pack/toolpaths.h"
#include "tools/pagorix-pack/typeset.h"

namespace {

std::string Words(int N, const std::string& Stem = "word") {
    std::string S;
    for (int I = 0; I < N; ++I) {
        if (I) S += ' ';
        S += Stem;
        S += char('0' + I % 7);
    }
    return S;
}

struct TFixture {
    TFixedFonts Fonts;
    TTypesetInput In;
    std::map<std::string, TPicture> Pictures;

    explicit TFixture(const std::string& Markdown, bool System = false) {
        In.Settings.SystemText = System;
        In.Settings.DropCaps = false;
        In.Chapters.push_back(ParseMarkdown(Markdown, "book.md"));
        In.Fonts = &Fonts;
        In.Pictures = [this](const std::string& Path) {
            for (const auto& [Name, P] : Pictures)
                if (Path.size() >= Name.size() &&
                    Path.compare(Path.size() - Name.size(), Name.size(), Name) == 0)
                    return P;
            throw ETypesetError("cannot read the picture \"" + Path + "\"");
        };
    }
    TSetBook Set() { return Typeset(In); }
};

TPicture Picture(int32_t W, int32_t H) {
    TPicture P;
    P.Width = W;
    P.Height = H;
    P.Cells.assign(size_t(W) * size_t(H), 0x804020);
    return P;
}

bool HasGlyphs(const TSetLine& L) {
    for (const TSetItem& I : L.Items)
        if (I.Kind == TSetItem::ikGlyph) return true;
    return false;
}

// The page and line holding anchor Name.
std::pair<size_t, size_t> Where(const TSetBook& B, const std::string& Name) {
    for (size_t P = 0; P < B.Pages.size(); ++P)
        for (size_t L = 0; L < B.Pages[P].Lines.size(); ++L)
            for (const TSetItem& I : B.Pages[P].Lines[L].Items)
                if (I.Kind == TSetItem::ikAnchor && B.Anchors[size_t(I.Anchor)].Name == Name)
                    return {P, L};
    return {SIZE_MAX, SIZE_MAX};
}

std::string ErrorOf(TFixture& F) {
    try {
        F.Set();
    } catch (const ETypesetError& E) {
        return E.what();
    }
    return "";
}

} // namespace

TEST(Typeset, JustifiedLinesFillTheColumnExactlyAndNeverExceedIt) {
    TFixture F("# Title\n\n" + Words(300) + "\n");
    const TSetBook B = F.Set();
    int Justified = 0;
    for (const TSetPage& P : B.Pages)
        for (const TSetLine& L : P.Lines) {
            EXPECT_LE(L.LeftIndent + L.Width() + L.RightIndent, B.ColumnWidth);
            if (L.Para < 0) continue;
            if (L.ParaLine + 1 < L.ParaLines) {
                EXPECT_TRUE(L.Justified);
                EXPECT_EQ(L.LeftIndent + L.Width(), B.ColumnWidth);
                EXPECT_EQ(L.Align, 0);
                ++Justified;
            } else {
                EXPECT_FALSE(L.Justified);
                EXPECT_LT(L.Width(), B.ColumnWidth);
            }
        }
    EXPECT_GT(Justified, 30);
}

TEST(Typeset, AlignmentCodesByElementAndMode) {
    struct TCase {
        const char* Name;
        std::string Markdown;
        bool System;
        std::function<bool(const TSetBook&, const TSetLine&)> Pick;
        uint8_t Align;
    };
    // Lines whose first glyph is set at Points.
    auto Sized = [](int32_t Points) {
        return [Points](const TSetBook& B, const TSetLine& L) {
            for (const TSetItem& I : L.Items)
                if (I.Kind == TSetItem::ikGlyph)
                    return L.Para < 0 && B.Styles[I.Style].Font.Size == Points;
            return false;
        };
    };
    auto Inner = [](const TSetBook&, const TSetLine& L) {
        return L.Para >= 0 && L.ParaLine + 1 < L.ParaLines;
    };
    auto Last = [](const TSetBook&, const TSetLine& L) {
        return L.Para >= 0 && L.ParaLine + 1 == L.ParaLines;
    };
    const TBookSettings Default;
    const TCase Cases[] = {
        {"chapter heading centred", "# Heading\n\n" + Words(40) + "\n", false,
         Sized(Default.Heading.Size), 2},
        {"section heading left", "# H\n\n" + Words(5) + "\n\n## Section\n\n" + Words(40) + "\n",
         false, Sized(Default.H2Size), 0},
        {"glyph text: set left, spaces widened", "# H\n\n" + Words(60) + "\n", false, Inner, 0},
        {"system text: justified by the reader", "# H\n\n" + Words(60) + "\n", true, Inner, 3},
        {"system text: last line left", "# H\n\n" + Words(60) + "\n", true, Last, 0},
    };
    for (const TCase& C : Cases) {
        TFixture F(C.Markdown, C.System);
        F.In.Settings.Contents = false;
        const TSetBook B = F.Set();
        int Seen = 0;
        for (size_t Page = 1; Page < B.Pages.size(); ++Page)
            for (const TSetLine& L : B.Pages[Page].Lines)
                if (C.Pick(B, L)) {
                    EXPECT_EQ(L.Align, C.Align) << C.Name;
                    ++Seen;
                }
        EXPECT_GT(Seen, 0) << C.Name;
    }
}

TEST(Typeset, IndentsOfParagraphsListsAndQuotes) {
    TFixture F("# H\n\n" + Words(30) + "\n\n" + Words(30) + "\n\n- " + Words(30) + "\n\n> " +
               Words(30) + "\n");
    const TSetBook B = F.Set();
    std::vector<const TSetLine*> Firsts;
    for (const TSetPage& P : B.Pages)
        for (const TSetLine& L : P.Lines)
            if (L.Para >= 0 && L.ParaLine == 0) Firsts.push_back(&L);
    ASSERT_EQ(Firsts.size(), 4u);
    EXPECT_EQ(Firsts[0]->LeftIndent, 0);                 // after a heading: no indent
    EXPECT_EQ(Firsts[1]->LeftIndent, B.Settings.Indent); // a following paragraph
    EXPECT_EQ(Firsts[2]->LeftIndent, 0);                 // the bullet hangs at the edge
    EXPECT_GT(Firsts[3]->LeftIndent, 0);                 // a quotation, both sides
    EXPECT_GT(Firsts[3]->RightIndent, 0);
    // The list item's later lines align with its text, after the bullet.
    for (const TSetPage& P : B.Pages)
        for (const TSetLine& L : P.Lines)
            if (L.Para == 2 && L.ParaLine > 0) {
                EXPECT_EQ(L.LeftIndent, 21);
            }
}

TEST(Typeset, NoWidowsNoOrphansHeadingsKeptWithText) {
    // Paragraphs of many lengths across many pages, sections between them.
    std::string M = "# Book\n\n";
    for (int I = 0; I < 60; ++I) {
        if (I % 7 == 3) M += "## Section " + std::to_string(I) + "\n\n";
        M += Words(10 + (I * 37) % 90) + "\n\n";
    }
    TFixture F(M);
    F.In.Settings.Contents = false;
    const TSetBook B = F.Set();
    ASSERT_GT(B.Pages.size(), 8u);
    for (size_t P = 1; P < B.Pages.size(); ++P) {
        const auto& Lines = B.Pages[P].Lines;
        std::vector<const TSetLine*> Text;
        for (const TSetLine& L : Lines)
            if (HasGlyphs(L) || L.Para >= 0) Text.push_back(&L);
        ASSERT_FALSE(Text.empty()) << "page " << P;
        const TSetLine& First = *Text.front();
        const TSetLine& Last = *Text.back();
        if (First.Para >= 0 && First.ParaLines > 1) {
            EXPECT_NE(First.ParaLine, First.ParaLines - 1) << "a widow at the head of page " << P;
        }
        if (Last.Para >= 0 && Last.ParaLines > 1) {
            EXPECT_NE(Last.ParaLine, 0) << "an orphan at the foot of page " << P;
        }
        EXPECT_GE(Last.Para, 0) << "page " << P << " ends with a heading";
        int32_t Height = 0;
        for (const TSetLine& L : Lines)
            Height += L.Ascent + L.Descent;
        EXPECT_LE(Height, B.TextHeight) << "page " << P;
        // Full pages: short only by the lines moved to keep the rules (a
        // heading with its spaces and a line, or a widow's line).
        if (P + 1 < B.Pages.size()) {
            EXPECT_GE(Height, B.TextHeight - 5 * 15) << "page " << P;
        }
    }
}

TEST(Typeset, ChaptersStartPagesAndAnchorsResolveToTheirPages) {
    TFixture F("# One\n\n" + Words(400) + "\n\n## Deep {#deep}\n\n" + Words(50) +
               " <a id=\"here\"></a>" + Words(50) +
               "\n\n# Two\n\nSee [there](#deep) and [here](#here).\n");
    const TSetBook B = F.Set();
    const auto One = Where(B, "one"), Two = Where(B, "two"), Deep = Where(B, "deep"),
               Here = Where(B, "here");
    ASSERT_NE(One.first, SIZE_MAX);
    ASSERT_NE(Two.first, SIZE_MAX);
    ASSERT_NE(Deep.first, SIZE_MAX);
    ASSERT_NE(Here.first, SIZE_MAX);
    EXPECT_LT(One.first, Deep.first);
    EXPECT_LE(Deep.first, Here.first);
    EXPECT_LT(Here.first, Two.first);
    for (const TSetAnchor& A : B.Anchors) {
        const auto W = Where(B, A.Name);
        ASSERT_NE(W.first, SIZE_MAX) << A.Name;
        EXPECT_EQ(A.Page, int32_t(W.first)) << A.Name;
    }
    // "Two" opens a page: nothing but its own start before its heading.
    for (size_t L = 0; L < Two.second; ++L)
        EXPECT_FALSE(HasGlyphs(B.Pages[Two.first].Lines[L]));
    // The contents (page 1) list One, Deep, Two with page-number
    // references to their anchors, each right-aligned.
    std::vector<std::string> Listed;
    for (const TSetLine& L : B.Pages[1].Lines)
        for (const TSetItem& I : L.Items)
            if (I.Kind == TSetItem::ikPageNumber) {
                Listed.push_back(B.Anchors[size_t(I.Anchor)].Name);
                EXPECT_EQ(L.Align, 1);
                EXPECT_EQ(L.Ascent, 0); // on the entry's baseline
            }
    EXPECT_EQ(Listed, (std::vector<std::string>{"one", "deep", "two"}));
}

TEST(Typeset, PicturesScaledToTheColumnAndKeptWhole) {
    TFixture F("# P\n\n![a wide one](wide.png)\n\n" + Words(20) + "\n\n![](small.png)\n");
    F.Pictures["wide.png"] = Picture(1000, 500);
    F.Pictures["small.png"] = Picture(50, 20);
    const TSetBook B = F.Set();
    std::vector<std::pair<int32_t, int32_t>> Sizes;
    for (const TSetPage& P : B.Pages)
        for (const TSetLine& L : P.Lines)
            for (const TSetItem& I : L.Items)
                if (I.Kind == TSetItem::ikPicture && !B.Pictures[size_t(I.Picture)].Keyed) {
                    const TPicture& Pic = B.Pictures[size_t(I.Picture)].Picture;
                    Sizes.emplace_back(Pic.Width, Pic.Height);
                    EXPECT_EQ(L.Align, 2);
                    EXPECT_GE(L.Ascent, Pic.Height);
                }
    EXPECT_EQ(Sizes, (std::vector<std::pair<int32_t, int32_t>>{{B.ColumnWidth, 157}, {50, 20}}));
}

TEST(Typeset, FootnotesSitOnThePageOfTheirMark) {
    std::string M = "# Notes\n\n";
    for (int I = 0; I < 12; ++I)
        M += Words(40 + I * 5) + (I % 3 == 0 ? "[^n" + std::to_string(I) + "]" : "") + " end.\n\n";
    for (int I = 0; I < 12; I += 3)
        M += "[^n" + std::to_string(I) + "]: The note " + std::to_string(I) + ". " + Words(12) +
             "\n\n";
    TFixture F(M);
    const TSetBook B = F.Set();
    int Checked = 0;
    for (const TSetAnchor& A : B.Anchors) {
        if (A.Name.rfind("note-", 0) != 0) continue;
        const std::string Link = "#" + A.Name;
        // The mark: a glyph whose style links to the note.
        size_t MarkPage = SIZE_MAX;
        for (size_t P = 0; P < B.Pages.size(); ++P)
            for (const TSetLine& L : B.Pages[P].Lines)
                for (const TSetItem& I : L.Items)
                    if (I.Kind == TSetItem::ikGlyph && B.Styles[I.Style].Link == Link) MarkPage = P;
        EXPECT_EQ(MarkPage, size_t(A.Page)) << A.Name;
        ++Checked;
    }
    EXPECT_EQ(Checked, 4);
}

TEST(Typeset, BadInputNamesFileAndLine) {
    struct TCase {
        const char* Name;
        std::string Markdown;
        std::string Message;
    };
    const TCase Cases[] = {
        {"missing anchor", "# A\n\nA [link](#nowhere).\n",
         "book.md:3: a link to an anchor that does not exist"},
        {"local file", "# A\n\nSee [this](file:///etc/passwd).\n",
         "book.md:3: the link \"file:///etc/passwd\""},
        {"script", "# A\n\n[x](javascript:alert(1))\n", "book.md:3: the link"},
        {"password in a web address", "# A\n\n[x](http://user:secret@example.org/)\n",
         "book.md:3: the web address"},
        {"missing picture", "# A\n\ntext\n\n![](none.png)\n", "book.md:5: cannot read the picture"},
        {"tall picture", "# A\n\n![](tall.png)\n", "book.md:3: the picture \"tall.png\""},
        {"anchor twice", "# A\n\n<a id=\"x\"></a> and <a id=\"x\"></a>\n",
         "the anchor \"x\" is defined twice"},
    };
    for (const TCase& C : Cases) {
        TFixture F(C.Markdown);
        F.Pictures["tall.png"] = Picture(100, 5000);
        const std::string E = ErrorOf(F);
        EXPECT_NE(E.find(C.Message), std::string::npos) << C.Name << ": " << E;
    }
}

TEST(Typeset, AWordThatFitsNoLineIsSplitAndReported) {
    TFixture F("# A\n\nshort " + std::string(80, 'x') + " tail\n");
    const TSetBook B = F.Set();
    ASSERT_EQ(B.Warnings.size(), 1u);
    EXPECT_NE(B.Warnings[0].find("book.md:3"), std::string::npos) << B.Warnings[0];
    EXPECT_NE(B.Warnings[0].find("split"), std::string::npos) << B.Warnings[0];
    for (const TSetPage& P : B.Pages)
        for (const TSetLine& L : P.Lines)
            EXPECT_LE(L.LeftIndent + L.Width(), B.ColumnWidth);
}

TEST(Typeset, HyphenationFromDebiansPatterns) {
    THyphenator H("en-us");
    auto Hyphenated = [&](const std::string& W) {
        std::string Out = W;
        const auto Points = H.Points(W);
        for (auto It = Points.rbegin(); It != Points.rend(); ++It)
            Out.insert(*It, "-");
        return Out;
    };
    EXPECT_EQ(Hyphenated("hyphenation"), "hy-phen-ation");
    EXPECT_EQ(Hyphenated("Hyphenation"), "Hy-phen-ation"); // case does not matter
    EXPECT_EQ(Hyphenated("cat"), "cat");                   // too short
    EXPECT_EQ(Hyphenated("co-op"), "co-op");               // not only letters
    // Set in a narrow column, long words are broken at those points only.
    TFixture F("# A\n\n" + std::string("hyphenation representation ") + Words(40, "hyphenation") +
               "\n");
    F.In.Hyphens = &H;
    F.In.Settings.MarginOuter = 150;
    const TSetBook B = F.Set();
    int Hyphens = 0;
    for (const TSetPage& P : B.Pages)
        for (const TSetLine& L : P.Lines)
            if (L.Para >= 0 && !L.Items.empty() && L.Items.back().Char == '-') ++Hyphens;
    EXPECT_GT(Hyphens, 0);
}
