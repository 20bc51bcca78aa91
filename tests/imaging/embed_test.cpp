// The built-in pictures: sizes, byte orders and decoding, checked against
// streams made by the real bzip2 library.
#include "reader/imaging/embed.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Compresses in one call. Size goes in as the buffer's capacity and comes back as the compressed
// length, hence the resize. Twice the input plus 600 bytes leaves room even where bzip2 makes
// short input longer.
std::vector<unsigned char> Bzip(const std::vector<unsigned char>& In) {
    unsigned Size = unsigned(In.size() * 2 + 600);
    std::vector<unsigned char> Out(Size);
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(Out.data()), &Size,
                                       const_cast<char*>(reinterpret_cast<const char*>(In.data())),
                                       unsigned(In.size()), 9, 0, 0),
              BZ_OK);
    Out.resize(Size);
    return Out;
}

// Unpacks a table entry to its plain pixel bytes. 1 << 24 (16 MiB) is the ceiling on the output,
// and Got receives the length actually produced; the bytes are copied out because B frees its
// buffer on return.
std::vector<unsigned char> Raw(const TEmbeddedPicture& E) {
    uint64_t Got = 0;
    auto B = Bunzip(E.Data, E.Size, uint64_t(1) << 24, Got);
    return std::vector<unsigned char>(B.get(), B.get() + Got);
}

} // namespace

TEST(EmbedPictures, TableHasTheFixedSizesAndOrders) {
    struct Want {
        uint32_t W, H;
        TByteOrder O;
    };
    // Same order as EmbeddedPictures and as the Views array in the next test, so a picture added
    // or moved must change in all three places.
    const Want Table[EmbeddedPictureCount] = {
        {47, 47, boBlueGreenRed}, {47, 47, boBlueGreenRed},  {54, 54, boBlueGreenRed},
        {54, 54, boBlueGreenRed}, {104, 53, boBlueGreenRed}, {23, 23, boBlueGreenRed},
        {23, 23, boBlueGreenRed}, {23, 23, boBlueGreenRed},  {390, 158, boRedGreenBlue}};
    for (int i = 0; i < EmbeddedPictureCount; ++i) {
        const TEmbeddedPicture& E = EmbeddedPictures[i];
        EXPECT_EQ(E.Width, Table[i].W) << i;
        EXPECT_EQ(E.Height, Table[i].H) << i;
        EXPECT_EQ(E.Order, Table[i].O) << i;
        // Three bytes a pixel with no row padding: 47 x 47 gives 6627 bytes, where rows padded to
        // four bytes would give 6768.
        EXPECT_EQ(Raw(E).size(), size_t(E.Width) * E.Height * 3) << i; // CloseImage: 54 x 54 x 3
    }
}

TEST(EmbedPictures, StartupBuildsViewsWithStoredPixelsInPlace) {
    // Built by the module's initialisation, before any test code runs.
    TXif* Views[EmbeddedPictureCount] = {PrevCornerImage, NextCornerImage, CloseImage,
                                         MinimiseImage,   InfoImage,       PrintImage,
                                         RotateImage,     BackImage,       MessageSurface};
    for (int i = 0; i < EmbeddedPictureCount; ++i) {
        const TEmbeddedPicture& E = EmbeddedPictures[i];
        // The fatal form, since the next lines go through the pointer.
        ASSERT_NE(Views[i], nullptr);
        ASSERT_EQ(Views[i]->Width, E.Width);
        ASSERT_EQ(Views[i]->Height, E.Height);
        std::vector<unsigned char> R = Raw(E);
        // The bottom right pixel ends the stream: for 47 x 47 it starts at byte 6624.
        const size_t Last = R.size() - 3;
        // Builds the cell by hand, red in bits 16 to 23 and blue in the low byte, so that the
        // expected value does not depend on the decoder under test.
        auto Cell = [&](size_t At) -> TCell {
            return E.Order == boBlueGreenRed ? TCell(R[At] | R[At + 1] << 8 | R[At + 2] << 16)
                                             : TCell(R[At + 2] | R[At + 1] << 8 | R[At] << 16);
        };
        EXPECT_EQ(Views[i]->CellAt(0, 0), Cell(0)) << i;
        EXPECT_EQ(Views[i]->CellAt(int32_t(E.Width) - 1, int32_t(E.Height) - 1), Cell(Last)) << i;
        // The streams hold no fourth byte, so the top byte of each cell has to be zero.
        for (uint32_t y = 0; y < E.Height; ++y)
            for (uint32_t x = 0; x < E.Width; ++x)
                ASSERT_EQ(Views[i]->CellAt(x, y) >> 24, 0u) << i;
    }
    // The pictures are memory views (the canvas is a DIB section under
    // Windows: embed_win_test.cpp).
    EXPECT_FALSE(CloseImage->IsDib());
    // Compared by address: a second start must keep the existing view, as pointers taken earlier
    // would otherwise go stale.
    TXif* Before = CloseImage;
    EmbedStartup();
    EXPECT_EQ(CloseImage, Before);
}

TEST(EmbedPictures, CornersAreKeyedByPlainBlack) {
    // The outer corner away from the page corner is transparent, the very
    // corner pixel shows the turned-up page.
    EXPECT_EQ(PrevCornerImage->CellAt(46, 0), 0u);
    EXPECT_NE(PrevCornerImage->CellAt(0, 46), 0u);
    EXPECT_EQ(NextCornerImage->CellAt(0, 0), 0u);
    EXPECT_NE(NextCornerImage->CellAt(46, 46), 0u);
    // The two corners are mirror images: column 0 of one is column 46 of the other, in the same
    // row.
    for (int y = 0; y < 47; ++y)
        for (int x = 0; x < 47; ++x)
            EXPECT_EQ(NextCornerImage->CellAt(x, y), PrevCornerImage->CellAt(46 - x, y));
}

TEST(EmbedPictures, ByteOrderDecidesTheColour) {
    // Two pixels: 00 00 FF, then 11 22 33.
    const std::vector<unsigned char> Z = Bzip({0x00, 0x00, 0xFF, 0x11, 0x22, 0x33});
    // Both views take the same bytes, so a difference between them can come only from the order
    // argument. 11 22 33 read blue first has red 0x33, giving 0x00332211; read red first it gives
    // 0x00112233.
    TXif A(2, 1, false), B(2, 1, false);
    DecodePicture(A, Z.data(), int32_t(Z.size()), boBlueGreenRed);
    DecodePicture(B, Z.data(), int32_t(Z.size()), boRedGreenBlue);
    EXPECT_EQ(A.CellAt(0, 0), 0x00FF0000u); // red
    EXPECT_EQ(A.CellAt(1, 0), 0x00332211u);
    EXPECT_EQ(B.CellAt(0, 0), 0x000000FFu); // blue
    EXPECT_EQ(B.CellAt(1, 0), 0x00112233u);
    // Top row first, whatever the view's memory layout.
    const std::vector<unsigned char> Tall = Bzip({1, 1, 1, 2, 2, 2});
    TXif C(1, 2, false);
    DecodePicture(C, Tall.data(), int32_t(Tall.size()), boBlueGreenRed);
    EXPECT_EQ(C.CellAt(0, 0), 0x00010101u);
    EXPECT_EQ(C.CellAt(0, 1), 0x00020202u);
}

TEST(EmbedPictures, BadStreamsAreRefused) {
    const std::vector<unsigned char> Six = Bzip({1, 2, 3, 4, 5, 6});
    const std::vector<unsigned char> Big = Bzip(std::vector<unsigned char>(5000, 7));
    std::vector<unsigned char> Garbage = Six;
    // In the bzip2 layout a 4-byte stream header and a 6-byte block mark come first, so byte 12
    // lies in the block's stored checksum. The stream still starts like a proper one and fails on
    // the check.
    Garbage[12] ^= 0xFF;
    struct Case {
        // Points at the vectors above, which must outlive the table. Size is separate so that one
        // buffer can also be passed as cut short or empty.
        const std::vector<unsigned char>* Data;
        int32_t Size;
        uint32_t W, H;
    };
    // Six bytes suit a 2 x 1 picture exactly, so the 2 x 1 cases can fail only through their
    // streams. 3 x 1 would need 9 bytes, 1 x 1 needs 3, and 10 x 10 needs 300 against the 5000
    // supplied.
    const Case Cases[] = {
        {&Six, int32_t(Six.size()), 3, 1},         // too few bytes for the picture
        {&Six, int32_t(Six.size()), 1, 1},         // too many
        {&Big, int32_t(Big.size()), 10, 10},       // far too many: stops at the limit
        {&Six, int32_t(Six.size()) - 5, 2, 1},     // cut short
        {&Garbage, int32_t(Garbage.size()), 2, 1}, // damaged
        {&Six, 0, 2, 1},                           // empty
    };
    for (const Case& C : Cases) {
        TXif V(C.W, C.H, false);
        EXPECT_THROW(DecodePicture(V, C.Data->data(), C.Size, boBlueGreenRed), EImageError)
            << C.W << "x" << C.H;
    }
}
