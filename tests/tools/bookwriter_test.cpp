// The book writer, checked against the format itself: fields at their
// offsets, the table pointing at page blocks, the style block right after
// the trailing block, and streams that libbz2 itself decodes.
#include "tools/bookwriter/bookwriter.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds small books with TBookWriter and takes the resulting bytes apart by hand. At32 reads a
// little-endian int32 at an offset, and Unblock decodes a length-prefixed bzip2 block and advances
// the offset, so successive calls walk through neighbouring blocks. The layout test follows that
// path from the fixed header through images, anchors, the page table and the page blocks to the
// styles at the very end. The other tests cover how styles are numbered and what is refused.
int32_t At32(const std::vector<uint8_t>& B, size_t At) {
    EXPECT_LE(At + 4, B.size());
    // EXPECT_LE records a failure but does not return, so this line is what keeps the read inside
    // the vector.
    if (At + 4 > B.size()) return 0;
    // Widening to uint32_t before the shift lets the top byte set bit 31 without signed
    // arithmetic: FE FF FF FF gives 0xFFFFFFFE, which becomes -2.
    return int32_t(uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 | uint32_t(B[At + 2]) << 16 |
                   uint32_t(B[At + 3]) << 24);
}

// The decompressed block at At (int32 n, then n bytes of bzip2); At moves
// past it.
std::vector<uint8_t> Unblock(const std::vector<uint8_t>& B, size_t& At) {
    const int32_t N = At32(B, At);
    EXPECT_GE(N, 4);
    EXPECT_LE(At + 4 + size_t(N), B.size());
    EXPECT_EQ(std::memcmp(&B[At + 4], "BZh9", 4), 0);
    std::vector<char> Out(1 << 20);
    // Length goes in as the room in Out and comes back as the decoded size. A block that decodes
    // to more than 1 << 20 bytes would fail the BZ_OK check.
    unsigned Length = unsigned(Out.size());
    EXPECT_EQ(BZ2_bzBuffToBuffDecompress(
                  Out.data(), &Length, const_cast<char*>(reinterpret_cast<const char*>(&B[At + 4])),
                  unsigned(N), 0, 0),
              BZ_OK);
    At += 4 + size_t(N);
    return std::vector<uint8_t>(Out.begin(), Out.begin() + Length);
}

// A page of one line whose six int32 fields hold 1 to 6, so a swapped pair shows up. Code tells
// pages apart, and style 4 is the last of the five a new writer already has.
TBookPage OnePage(uint16_t Code) {
    TBookPage P;
    TBookLine L;
    L.Width = 1;
    L.Height = 2;
    L.Ascent = 3;
    L.Descent = 4;
    L.LeftIndent = 5;
    L.RightIndent = 6;
    L.Align = 2;
    L.Items = {{Code, 1}, {0xABCD, 4}};
    P.Lines.push_back(L);
    return P;
}

} // namespace

TEST(Bookwriter, LaysOutTheFormat) {
    for (bool Reverse : {false, true}) {
        SCOPED_TRACE(Reverse ? "reversed" : "in order");
        TBookWriter W;
        W.Title = "T";
        // 255 is the most a one-byte length can hold. With the length at 0x300, the text ends at
        // 0x3FF, right before the next field.
        W.Edition = std::string(255, 'e');
        W.BookWidth = 0x01020304;
        W.RightMargin = -2;
        W.BackgroundImage = 3;
        W.GlyphBlend = 0x99;
        W.GlyphKeyColour = 0x00C0B0A0;
        W.FirstSpreadPage = 0x0A0B0C0D;
        W.SpineLine = 1;
        W.SpineColour = 0x00112233;
        // The second round changes where the page blocks lie, with a gap of 9; the checks below
        // must still hold because they reach the pages through the table.
        W.ReversePageBlocks = Reverse;
        W.PageGap = Reverse ? 9 : 0;
        W.AddImage({-3, 7, 2, 1, {0x00010203, 0x00040506}});
        W.AddAnchor("x", 1);
        for (uint16_t P = 0; P < 3; ++P)
            W.AddPage(OnePage(P));
        W.TrailingPage.Reserved = 0x42;
        const std::vector<uint8_t> B = W.Build();

        EXPECT_EQ(B[0], 1);
        EXPECT_EQ(B[1], 'T');
        EXPECT_EQ(B[0x300], 255);
        EXPECT_EQ(B[0x300 + 255], 'e');
        EXPECT_EQ(At32(B, 0x400), 0x01020304);
        EXPECT_EQ(At32(B, 0x410), -2);
        EXPECT_EQ(At32(B, 0x41C), 3);
        EXPECT_EQ(B[0x42C], 0x99);
        // The key colour takes three bytes, lowest first: 0x00C0B0A0 becomes A0 B0 C0.
        EXPECT_EQ(B[0x42D], 0xA0);
        EXPECT_EQ(B[0x42E], 0xB0);
        EXPECT_EQ(B[0x42F], 0xC0);
        EXPECT_EQ(At32(B, 0x632), 0x0A0B0C0D);
        EXPECT_EQ(B[0x636], 1);
        EXPECT_EQ(At32(B, 0x637), 0x00112233);

        // The header ends here: the int32 at 0x637 takes four bytes, and 0x637 + 4 is 0x63B.
        size_t At = 0x63B;
        const std::vector<uint8_t> Images = Unblock(B, At);
        // Four bytes of count, then one entry: 17 fixed bytes (four int32 and one single byte) and
        // the N bytes of the picture's stream.
        ASSERT_EQ(Images.size(), 4u + 17u + size_t(At32(Images, 9)));
        EXPECT_EQ(At32(Images, 0), 1);
        EXPECT_EQ(At32(Images, 4), -3);
        EXPECT_EQ(Images[8], 7);
        EXPECT_EQ(At32(Images, 13), 2);
        EXPECT_EQ(At32(Images, 17), 1);
        // The picture's N (at 9) and its stream (at 21) as one block.
        std::vector<uint8_t> Entry(Images.size() - 21 + 4);
        // Two int32 fields stand between N and the stream, but Unblock expects the length directly
        // in front, so the two parts are joined in a buffer of their own.
        std::memcpy(Entry.data(), &Images[9], 4);
        std::memcpy(Entry.data() + 4, &Images[21], Entry.size() - 4);
        size_t PicAt = 0;
        const std::vector<uint8_t> Pic = Unblock(Entry, PicAt);
        EXPECT_EQ(Pic, (std::vector<uint8_t>{3, 2, 1, 0, 6, 5, 4, 0}));

        const std::vector<uint8_t> Anchors = Unblock(B, At);
        EXPECT_EQ(Anchors, (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 'x', 1, 0, 0, 0}));

        // Three pages and the trailing one. After the count come int32 offsets, measured from the
        // start of the book.
        ASSERT_EQ(At32(B, At), 4);
        size_t After = 0;
        for (int I = 0; I < 4; ++I) {
            size_t Block = size_t(At32(B, At + 4 + 4 * size_t(I)));
            EXPECT_EQ(B[Block], I == 3 ? 0x42 : 0);
            // L counts the inner block with its own length field: for a stream of 100 bytes, L is
            // 104.
            const int32_t L = At32(B, Block + 1);
            size_t Inner = Block + 5;
            const std::vector<uint8_t> Page = Unblock(B, Inner);
            EXPECT_EQ(Inner, Block + 5 + size_t(L)); // inner size is L - 4
            if (I == 3) {
                EXPECT_EQ(Page, (std::vector<uint8_t>{0, 0, 0, 0}));
                After = Inner;
            } else {
                // Four bytes of line count, a line of 29 (six int32, one byte of alignment, an
                // int32 item count) and two items of 4 bytes.
                ASSERT_EQ(Page.size(), 4u + 29u + 8u);
                EXPECT_EQ(At32(Page, 0), 1);
                for (int F = 0; F < 6; ++F)
                    EXPECT_EQ(At32(Page, 4 + 4 * size_t(F)), F + 1);
                EXPECT_EQ(Page[28], 2);
                EXPECT_EQ(At32(Page, 29), 2);
                EXPECT_EQ(Page[33], I);
                EXPECT_EQ(Page[35], 1);
                EXPECT_EQ(Page[37], 0xCD);
                EXPECT_EQ(Page[38], 0xAB);
                EXPECT_EQ(Page[39], 4);
            }
        }
        // The style block begins right after the trailing entry's block.
        const std::vector<uint8_t> Styles = Unblock(B, After);
        EXPECT_EQ(At32(Styles, 0), 5);
        EXPECT_EQ(Styles.size(), 4u + 5u * 22u);
        // Unblock has moved After past the styles, so this also shows that nothing follows them.
        EXPECT_EQ(After, B.size());
    }
}

TEST(Bookwriter, StylesKeepTheReadersOrder) {
    TBookWriter W;
    auto Style = [](uint8_t Kind, const std::string& Name, int32_t Size, const std::string& Link) {
        TBookStyle S;
        S.Kind = Kind;
        S.FontName = Name;
        S.Size = Size;
        S.LinkText = Link;
        return S;
    };
    struct TCase {
        // The rows share one writer and build on each other. Ba finds Ab because their byte sums
        // agree: 65 + 98 and 66 + 97 are both 163. Size 10 makes a new style. The second kind 2
        // style with link #x is found despite another font and size, while kind 4 with the same
        // link is new.
        TBookStyle S;
        int32_t Index;
    } Cases[] = {{Style(0, "", 0, ""), 0},    {Style(2, "", 0, ""), 0},
                 {Style(1, "Ab", 9, ""), 5},  {Style(1, "Ba", 9, ""), 5},
                 {Style(1, "Ab", 10, ""), 6}, {Style(2, "A", 1, "#x"), 7},
                 {Style(2, "B", 2, "#x"), 7}, {Style(4, "", 0, "#x"), 8}};
    for (const TCase& C : Cases)
        EXPECT_EQ(W.AddStyle(C.S), C.Index);
    EXPECT_EQ(W.Styles().size(), 9u);
    const std::vector<uint8_t> Block = W.StyleBlockBytes();
    // Record 5: name "Ab", its byte sum stored.
    size_t At = 4 + 5 * 22;
    EXPECT_EQ(At32(Block, At), 2);
    // The sum lies 15 bytes into the record: 4 of name length, the 2 of the name, then 1 and 8
    // more.
    EXPECT_EQ(At32(Block, At + 4 + 2 + 1 + 8), 'A' + 'b');
}

TEST(Bookwriter, RefusesWhatTheFormatCannotHold) {
    TBookWriter W;
    // A picture of 2 by 2 needs four pixels and gets three.
    EXPECT_THROW(W.AddImage({0, 0, 2, 2, {1, 2, 3}}), EBookWriteError);
    TBookPage P;
    P.Lines.push_back({});
    P.Lines[0].Items = {{1, 5}};
    EXPECT_THROW(W.AddPage(P), EBookWriteError); // style 5 not added yet
    // 256 is one more than the length byte can hold. Title is a plain field, so the refusal comes
    // from Build.
    W.Title = std::string(256, 't');
    EXPECT_THROW(W.Build(), EBookWriteError);
}
