// Text positions and the keyboard's moves of a selection, through the
// control over the test host.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "htmlview/HTMLViewer.h"
#include "htmlview/docview.h"
#include "tests/htmlview/viewer_fixture.h"

namespace {

using Fixture = THtViewerFixture;

// A point in a word places the selection's end before the first
// character whose middle lies right of it (8 pixels a character, 9 bold),
// also in a word of thousands of characters.
TEST(HtmlSelection, PointsInAWordFallBeforeTheNextCharacterMiddle) {
    Fixture f;
    f.v.LoadFromString("<p>abcdefghij <b>klmnop</b><p>" + std::string(5000, 'x'));
    const THtDocumentView& view = f.v.View();
    int words = 0;
    for (const auto& it : view.List().Items) {
        if (it.Type != THtItem::ikText) continue;
        ++words;
        int advance = it.Text[0] == 'k' ? 9 : 8, length = static_cast<int>(it.Text.size());
        int y = it.Box.Top + 2;
        for (int x : {it.Box.Left + 1, it.Box.Left + 3, it.Box.Left + 4, it.Box.Left + 5,
                      it.Box.Left + 12, it.Box.Left + 13, it.Box.Left + 8 * length / 3,
                      it.Box.Right - 5, it.Box.Right - 4, it.Box.Right - 1}) {
            int want = 0;
            while (want < length && it.Box.Left + (2 * want + 1) * advance / 2 <= x)
                ++want;
            THtTextPos p = view.TextPosAt(x, y);
            EXPECT_EQ(p.Char, want) << it.Text.substr(0, 12) << " at " << x - it.Box.Left;
        }
    }
    EXPECT_EQ(words, 3);
}

// Shift with the arrows, home and end moves the selection's free end, from
// a mouse selection or, with none, from the first text in the window.
TEST(HtmlSelection, KeyboardSelection) {
    // Lines of 16px at 8, 24, 40; 8px a character.
    const std::string page = "<p>alpha beta<br>gamma delta<br><ul><li>eps</ul>";
    struct Case {
        std::vector<int> keys;
        const char* selected;
    } cases[] = {
        {{0x27, 0x27, 0x27}, "alp"},
        {{0x27, 0x27, 0x25}, "a"},
        {{0x23}, "alpha beta"},
        {{0x23, 0x28}, "alpha beta\r\ngamma delt"}, // the same x: before the last "a"
        {{0x27, 0x27, 0x28}, "alpha beta\r\nga"},
        {{0x23, 0x28, 0x28, 0x24},
         "alpha beta\r\ngamma delta\r\n\r\n"},      // to the list after the paragraph
        {{0x28, 0x28, 0x27, 0x26, 0x26}, "alpha "}, // down to "eps", on 1, up to x=56 twice: "beta"
        {{0x26, 0x25}, ""},
        {{0x27, 0x27, 0x27, 0x27, 0x27, 0x27, 0x27}, "alpha b"}, // across the space
    };
    for (const auto& c : cases) {
        Fixture f;
        f.v.LoadFromString(page);
        std::string keys;
        for (int k : c.keys) {
            EXPECT_TRUE(f.v.KeyDown(k, false, true));
            keys += std::to_string(k) + " ";
        }
        EXPECT_EQ(f.v.SelText(), c.selected) << keys;
        EXPECT_EQ(f.v.Position(), 0);
    }
    // From a mouse selection: the end where the mouse let go moves on.
    Fixture f;
    f.v.LoadFromString(page);
    f.v.MouseDown(8 + 6 * 8 + 1, 12, false); // before "beta"
    f.v.MouseMove(8 + 8 * 8 + 1, 12);
    f.v.MouseUp(8 + 8 * 8 + 1, 12);
    EXPECT_EQ(f.v.SelText(), "be");
    f.v.KeyDown(0x27, false, true);
    EXPECT_EQ(f.v.SelText(), "bet");
    f.v.KeyDown(0x24, false, true); // home: back past the anchor
    EXPECT_EQ(f.v.SelText(), "alpha ");
    // Without shift the keys still scroll; with NoSelect shift does too.
    Fixture g;
    g.v.NoSelect = true;
    std::string tall;
    for (int i = 0; i < 30; ++i)
        tall += "<p>line";
    g.v.LoadFromString(tall);
    EXPECT_TRUE(g.v.KeyDown(0x28, false, true));
    EXPECT_EQ(g.v.SelText(), "");
    EXPECT_EQ(g.v.Position(), 20);
}

// The moving end is kept in the window.
TEST(HtmlSelection, KeyboardSelectionScrollsAlong) {
    Fixture f;
    std::string tall;
    for (int i = 0; i < 30; ++i)
        tall += "<p>line" + std::to_string(i);
    f.v.LoadFromString(tall);
    for (int i = 0; i < 12; ++i)
        f.v.KeyDown(0x28, false, true);
    EXPECT_GT(f.v.Position(), 0);
    std::string sel = f.v.SelText();
    ASSERT_GT(sel.size(), 8u);
    EXPECT_EQ(sel.substr(sel.size() - 10), "line11\r\n\r\n"); // up to the start of line12
    // line12's paragraph (8 + 12 * 32) is in the window.
    EXPECT_LE(f.v.Position(), 8 + 12 * 32);
    EXPECT_GE(f.v.Position() + 200, 8 + 12 * 32 + 16);
}

// Shift with page up or down moves the free end a page at the same x and
// the window with it; with ctrl, shift with home or end moves it to the
// start or the end of the document's text.
TEST(HtmlSelection, KeyboardSelectionByPagesAndToTheEnds) {
    // Paragraphs at 8 + 32 i, 16px high; a page is 200 - 20 px.
    std::string tall;
    for (int i = 0; i < 30; ++i)
        tall += "<p>line" + std::to_string(i);
    constexpr int kNext = 0x22, kPrior = 0x21, kEnd = 0x23, kHome = 0x24;
    struct Key {
        int vk;
        bool ctrl;
    };
    struct Case {
        std::vector<Key> keys;
        const char* ends; // the selection's last characters ("" for none)
        int position;
    } cases[] = {
        {{{kNext, false}}, "line4\r\n\r\n", 160}, // to the start of line5 at 168
        {{{kNext, false}, {kNext, false}}, "line9\r\n\r\n", 320},
        {{{kNext, false}, {kPrior, false}}, "", 0},
        {{{kEnd, true}}, "line29", -1}, // -1: the end of the document
        {{{kEnd, true}, {kHome, true}}, "", 0},
        // Up from line29 (936) to line23 (744, at x 56: its end), the window
        // up from the bottom (768) as far; down to line28's end, then past
        // the end.
        {{{kEnd, true}, {kPrior, false}}, "line22\r\n\r\nline23", 768 - 192},
        {{{kEnd, true}, {kPrior, false}, {kNext, false}}, "line28", 768 - 192 + 160},
        {{{kEnd, true}, {kPrior, false}, {kNext, false}, {kNext, false}}, "line29", -1},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.v.LoadFromString(tall);
        for (const Key& k : c.keys)
            EXPECT_TRUE(f.v.KeyDown(k.vk, k.ctrl, true));
        std::string sel = f.v.SelText(), ends = c.ends;
        EXPECT_EQ(sel.substr(sel.size() - std::min(sel.size(), ends.size())), ends)
            << c.keys.size();
        EXPECT_EQ(sel.empty(), ends.empty()) << c.keys.size();
        EXPECT_EQ(f.v.Position(), c.position < 0 ? f.v.DocumentHeight() - 200 : c.position)
            << c.keys.size();
        if (c.position < 0) {
            f.v.SelectAll();
            EXPECT_EQ(f.v.SelText(), sel); // all of it
        }
    }
    // From a mouse selection: ctrl+shift+home takes the text before it.
    Fixture f;
    f.v.LoadFromString("<p>alpha beta<p>gamma");
    f.v.MouseDown(8 + 6 * 8 + 1, 12, false); // before "beta"
    f.v.MouseUp(8 + 6 * 8 + 1, 12);
    EXPECT_TRUE(f.v.KeyDown(kHome, true, true));
    EXPECT_EQ(f.v.SelText(), "alpha ");
    EXPECT_TRUE(f.v.KeyDown(kEnd, true, true));
    EXPECT_EQ(f.v.SelText(), "beta\r\n\r\ngamma");
    // With NoSelect, shift with page down still pages.
    Fixture g;
    g.v.NoSelect = true;
    g.v.LoadFromString(tall);
    EXPECT_TRUE(g.v.KeyDown(kNext, false, true));
    EXPECT_EQ(g.v.SelText(), "");
    EXPECT_EQ(g.v.Position(), 180);
}

} // namespace
