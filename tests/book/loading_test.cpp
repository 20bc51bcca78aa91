// Loader tests: a book laid out here byte by byte from the format, books
// made by the writer, every way a damaged book is refused, and where the
// loader finds its book.
#include "reader/book/loading.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "base/littleendian.h"
#include "reader/book/anchorz.h"
#include "reader/book/bookstyle.h"
#include "reader/pixels/imageclass.h"
#include "tests/book/book_fixtures.h"

namespace {

// --- a book from the format tables, with no help from the writer ---

void U8(std::vector<uint8_t>& B, uint8_t V) {
    B.push_back(V);
}
void I32(std::vector<uint8_t>& B, int32_t V) {
    B.resize(B.size() + 4);
    PutLE32(B.data() + B.size() - 4, uint32_t(V));
}
void U16(std::vector<uint8_t>& B, uint16_t V) {
    B.resize(B.size() + 2);
    PutLE16(B.data() + B.size() - 2, V);
}
void Str(std::vector<uint8_t>& B, const std::string& S) {
    I32(B, int32_t(S.size()));
    B.insert(B.end(), S.begin(), S.end());
}
void Put32(std::vector<uint8_t>& B, size_t At, int32_t V) {
    PutLE32(B.data() + At, uint32_t(V));
}
int32_t Get32(const std::vector<uint8_t>& B, size_t At) {
    return GetLEInt32(B.data() + At);
}

std::vector<uint8_t> Bz2(const std::vector<uint8_t>& Raw) {
    unsigned Size = unsigned(Raw.size() + Raw.size() / 100 + 700);
    std::vector<uint8_t> Out(Size);
    char None = 0;
    char* In = Raw.empty() ? &None : const_cast<char*>(reinterpret_cast<const char*>(Raw.data()));
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(Out.data()), &Size, In,
                                       unsigned(Raw.size()), 9, 0, 0),
              BZ_OK);
    Out.resize(Size);
    return Out;
}

std::vector<uint8_t> Block(const std::vector<uint8_t>& Raw) {
    std::vector<uint8_t> B = Bz2(Raw);
    uint8_t Size[4];
    PutLE32(Size, uint32_t(B.size()));
    B.insert(B.begin(), Size, Size + 4);
    return B;
}

// The decompressed contents of every block; a test may change any of them
// before the book is assembled.
struct THandBook {
    std::vector<uint8_t> Header = std::vector<uint8_t>(1595, 0);
    std::vector<uint8_t> Images, AnchorBlock, Page0, Trailing, StyleBlock;
    uint8_t Reserved0 = 0x7F;

    THandBook() {
        auto Short = [&](size_t At, const std::string& S) {
            Header[At] = uint8_t(S.size());
            std::copy(S.begin(), S.end(), Header.begin() + long(At) + 1);
        };
        Short(0x000, "Hand");
        Short(0x100, "Me");
        Short(0x300, "2");
        Header[0x301 + 1] = 'x'; // past the length byte: no meaning
        Put32(Header, 0x400, 500);
        Put32(Header, 0x404, 300);
        Put32(Header, 0x408, 10);
        Put32(Header, 0x40C, 12);
        Put32(Header, 0x410, 260);
        Put32(Header, 0x414, 20);
        Put32(Header, 0x418, 0x7777); // not used
        Put32(Header, 0x41C, 0);
        Put32(Header, 0x420, -1);
        Header[0x42C] = 128;
        Header[0x42D] = 0x11;
        Header[0x42E] = 0x22;
        Header[0x42F] = 0x33;
        Put32(Header, 0x632, 1);
        Header[0x636] = 1;
        Put32(Header, 0x637, 0x00ABCDEF);

        // One 2 x 1 picture: red, then blue.
        I32(Images, 1);
        const std::vector<uint8_t> Pixels = Bz2({0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00});
        I32(Images, 7);
        U8(Images, 2);
        I32(Images, int32_t(Pixels.size()));
        I32(Images, 2);
        I32(Images, 1);
        Images.insert(Images.end(), Pixels.begin(), Pixels.end());

        I32(AnchorBlock, 2);
        Str(AnchorBlock, "");
        I32(AnchorBlock, 0);
        Str(AnchorBlock, "end");
        I32(AnchorBlock, 0);

        I32(Page0, 1);
        for (int32_t V : {33, 20, 15, 5, 2, 4})
            I32(Page0, V);
        U8(Page0, 2);
        I32(Page0, 2);
        U16(Page0, 0x41);
        U16(Page0, 5);
        U16(Page0, 0);
        U16(Page0, 1);

        I32(Trailing, 0);

        I32(StyleBlock, 6);
        for (uint8_t Kind : {0, 2, 4, 0, 0})
            StyleRecord("", 0, 0, 0, 0, Kind, "");
        StyleRecord("Mono", 5, 10, 0x000000FF, 999, 1, "http://x");
    }

    void StyleRecord(const std::string& Name, uint8_t Bits, int32_t Size, int32_t Colour,
                     int32_t Sum, uint8_t Kind, const std::string& Link) {
        Str(StyleBlock, Name);
        U8(StyleBlock, Bits);
        I32(StyleBlock, Size);
        I32(StyleBlock, Colour);
        I32(StyleBlock, Sum);
        U8(StyleBlock, Kind);
        Str(StyleBlock, Link);
    }

    // Offsets of the parts in the last Assemble.
    size_t ImageAt = 0, AnchorAt = 0, TableAt = 0, Page0At = 0, TrailingAt = 0, StyleAt = 0;

    std::vector<uint8_t> Assemble() {
        std::vector<uint8_t> B = Header;
        ImageAt = B.size();
        const auto Img = Block(Images);
        B.insert(B.end(), Img.begin(), Img.end());
        AnchorAt = B.size();
        const auto Anc = Block(AnchorBlock);
        B.insert(B.end(), Anc.begin(), Anc.end());
        TableAt = B.size();
        I32(B, 2);
        I32(B, 0);
        I32(B, 0);
        for (int I = 0; I < 2; ++I) {
            const auto Payload = Block(I == 0 ? Page0 : Trailing);
            (I == 0 ? Page0At : TrailingAt) = B.size();
            Put32(B, TableAt + 4 + 4 * size_t(I), int32_t(B.size()));
            U8(B, I == 0 ? Reserved0 : 0);
            I32(B, int32_t(Payload.size()));
            B.insert(B.end(), Payload.begin(), Payload.end());
        }
        StyleAt = B.size();
        const auto Sty = Block(StyleBlock);
        B.insert(B.end(), Sty.begin(), Sty.end());
        B.insert(B.end(), {'r', 'e', 's', 't'}); // not read
        return B;
    }
};

// The message of the failed load, the same from both kinds of source.
std::string LoadError(const std::vector<uint8_t>& Bytes) {
    std::string Messages[2];
    for (int K = 0; K < 2; ++K) {
        TBook Book;
        try {
            LoadBook(Book, bookfix::SourceKinds[K](Bytes));
        } catch (const EBookError& E) {
            Messages[K] = E.what();
        }
    }
    EXPECT_EQ(Messages[0], Messages[1]);
    return Messages[0];
}

} // namespace

TEST(Loading, HandLaidBookLoadsEveryField) {
    THandBook Hand;
    const std::vector<uint8_t> Bytes = Hand.Assemble();
    for (bookfix::TSourceMaker Kind : bookfix::SourceKinds) {
        TBook Book;
        LoadBook(Book, Kind(Bytes));

        EXPECT_EQ(Book.Title, "Hand");
        EXPECT_EQ(Book.Author, "Me");
        EXPECT_EQ(Book.Publisher, "");
        EXPECT_EQ(Book.Edition, "2");
        EXPECT_EQ(Book.BookWidth, 500);
        EXPECT_EQ(Book.BookHeight, 300);
        EXPECT_EQ(Book.LeftMargin, 10);
        EXPECT_EQ(Book.TopMargin, 12);
        EXPECT_EQ(Book.RightMargin, 260);
        EXPECT_EQ(Book.BottomMargin, 20);
        EXPECT_EQ(Book.BackgroundImage, 0);
        EXPECT_EQ(Book.DigitImages, -1);
        EXPECT_EQ(Book.GlyphBlend, 128);
        EXPECT_EQ(Book.GlyphKeyColour, 0x00332211u);
        EXPECT_EQ(Book.FirstSpreadPage, 1);
        EXPECT_EQ(Book.SpineLine, 1);
        EXPECT_EQ(Book.SpineColour, 0x00ABCDEF);
        EXPECT_TRUE(std::equal(Hand.Header.begin(), Hand.Header.end(), Book.Header.begin()));

        ASSERT_EQ(Images.size(), 1u);
        EXPECT_EQ(Images[0]->Baseline, 7);
        EXPECT_EQ(Images[0]->Overlap, 2);
        ASSERT_EQ(Images[0]->ImageWidth(), 2u);
        EXPECT_EQ(Images[0]->Image->CellAt(0, 0), 0x00FF0000u);
        EXPECT_EQ(Images[0]->Image->CellAt(1, 0), 0x000000FFu);

        ASSERT_EQ(Anchors.size(), 2u);
        EXPECT_EQ(Anchors[0].Name, "");
        EXPECT_EQ(Anchors[1].Name, "end");
        EXPECT_EQ(Anchors[1].Page, 0);

        // Two table entries make one page; the style block after the trailing
        // one was still found.
        ASSERT_EQ(Book.PageCount(), 1);
        EXPECT_EQ(Book.Pages[0]->Offset, int32_t(Hand.Page0At));
        EXPECT_TRUE(Book.Pages[0]->Unloaded);
        EXPECT_EQ(Book.PageIndex, 0);
        ASSERT_EQ(Styles.size(), 6u);
        const TStyle& Mono = *Styles[5];
        EXPECT_EQ(Mono.Kind, 1);
        EXPECT_EQ(Mono.Font.Name, "Mono");
        EXPECT_EQ(Mono.Font.StyleBits, 5);
        EXPECT_EQ(Mono.Font.Size, 10);
        EXPECT_EQ(Mono.Font.Colour, 0xFF);
        EXPECT_EQ(Mono.Font.NameSum, 'M' + 'o' + 'n' + 'o'); // recomputed when added
        EXPECT_EQ(Mono.LinkText, "http://x");

        // The nonzero reserved byte is read like zero.
        TPage& Page = Book.CurrentPage();
        EXPECT_EQ(Book.PageError, "");
        EXPECT_FALSE(Page.Unloaded);
        ASSERT_EQ(Page.Lines.size(), 1u);
        const TLine& L = *Page.Lines[0];
        EXPECT_EQ(L.Width, 33);
        EXPECT_EQ(L.Height, 20);
        EXPECT_EQ(L.Ascent, 15);
        EXPECT_EQ(L.Descent, 5);
        EXPECT_EQ(L.LeftIndent, 2);
        EXPECT_EQ(L.RightIndent, 4);
        EXPECT_EQ(L.Align, 2);
        ASSERT_EQ(L.Items.size(), 2u);
        EXPECT_EQ(L.Items[0].Code, 0x41);
        EXPECT_EQ(L.Items[0].Style, 5);
        EXPECT_EQ(L.Items[0].Width, -1);
        EXPECT_EQ(L.Items[1].Code, 0);
        EXPECT_EQ(L.Items[1].Style, 1);
    }
}

TEST(Loading, WriterBooksLoadAlikeWhereverTheirPageBlocksLie) {
    struct TCase {
        const char* Name;
        bool Reverse;
        int32_t Gap;
    } Cases[] = {{"in order", false, 0},
                 {"reversed", true, 0},
                 {"gaps", false, 13},
                 {"reversed with gaps", true, 7}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        bookfix::TSample S = bookfix::SampleBook(5);
        S.Writer.ReversePageBlocks = C.Reverse;
        S.Writer.PageGap = C.Gap;
        TBook Book;
        LoadBook(Book, bookfix::Source(S.Writer.Build()));
        EXPECT_EQ(Book.Title, "Sample");
        EXPECT_EQ(Book.Edition, "1st");
        EXPECT_EQ(Book.RightMargin, 310);
        EXPECT_EQ(Book.GlyphKeyColour, 0x00FFFFFFu);
        EXPECT_EQ(Images.size(), 11u);
        EXPECT_EQ(Images[3]->Image->CellAt(0, 0), 2u); // digit 2, top row
        EXPECT_EQ(Images[3]->Image->CellAt(0, 1), 0x00FFFFFFu);
        ASSERT_EQ(Anchors.size(), 2u);
        EXPECT_EQ(Anchors[1].Page, 4);
        ASSERT_EQ(Styles.size(), 7u);
        EXPECT_EQ(Styles[size_t(S.TextStyle)]->Font.Name, "Serif");
        EXPECT_EQ(Styles[size_t(S.LinkStyle)]->LinkText, "#start");
        ASSERT_EQ(Book.PageCount(), 5);
        for (int32_t P = 0; P < 5; ++P) {
            Book.GoToPage(P);
            TPage& Page = Book.CurrentPage();
            ASSERT_EQ(Page.Lines.size(), 2u) << Book.PageError;
            EXPECT_EQ(Page.Lines[0]->Items[0].Code, P);
            EXPECT_EQ(Page.Lines[0]->Items[1].Code, 'H');
            EXPECT_EQ(Page.Lines[1]->Align, 2);
            EXPECT_EQ(Page.Lines[1]->Items[1].Style, 4);
        }
    }
}

TEST(Loading, HeaderNotificationComesOnceBeforeThePictures) {
    bookfix::TSample S = bookfix::SampleBook(2);
    const std::vector<uint8_t> Bytes = S.Writer.Build();
    int Calls = 0;
    size_t ImagesAtCall = 99;
    std::string TitleAtCall;
    TBook Book;
    LoadBook(Book, bookfix::Source(Bytes), [&] {
        ++Calls;
        ImagesAtCall = Images.size();
        TitleAtCall = Book.Title;
    });
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(ImagesAtCall, 0u);
    EXPECT_EQ(TitleAtCall, "Sample");
    EXPECT_EQ(Images.size(), 11u);

    TBook Quiet; // a load without one runs the same
    LoadBook(Quiet, bookfix::Source(Bytes));
    EXPECT_EQ(Quiet.PageCount(), 2);
    EXPECT_EQ(Images.size(), 11u);
}

TEST(Loading, DamagedBooksFailWithWhatAndWhere) {
    struct TCase {
        const char* Name;
        std::function<void(THandBook&)> Parts;                        // change decompressed blocks
        std::function<void(THandBook&, std::vector<uint8_t>&)> Bytes; // change the result
        std::string Message;
    };
    auto None = [](THandBook&) {};
    auto Same = [](THandBook&, std::vector<uint8_t>&) {};
    const THandBook Ref = [] {
        THandBook H;
        H.Assemble();
        return H;
    }();
    const std::string Img = std::to_string(Ref.ImageAt), Sty = std::to_string(Ref.StyleAt);
    const TCase Cases[] = {
        {"empty source", None, [](THandBook&, std::vector<uint8_t>& B) { B.clear(); },
         "book: header needs 1595 bytes, only 0 left at offset 0"},
        {"cut in the header", None, [](THandBook&, std::vector<uint8_t>& B) { B.resize(1000); },
         "book: header needs 1595 bytes, only 1000 left at offset 0"},
        {"image block longer than the book", None,
         [](THandBook& H, std::vector<uint8_t>& B) { Put32(B, H.ImageAt, 0x7FFFFFF0); },
         "image block: compressed size 2147483632 passes the end of the data"},
        {"negative image block size", None,
         [](THandBook& H, std::vector<uint8_t>& B) { Put32(B, H.ImageAt, -1); },
         "image block: compressed size -1 passes the end of the data"},
        {"image block not bzip2", None,
         [](THandBook& H, std::vector<uint8_t>& B) { B[H.ImageAt + 4] = 'X'; },
         "image block: not a bzip2 stream (bad signature) at offset " + Img},
        {"image block damaged", None,
         [](THandBook& H, std::vector<uint8_t>& B) { B[H.ImageAt + 4 + 20] ^= 0x55; },
         "image block: damaged bzip2 data at offset " + Img},
        {"image block cut short", None,
         [](THandBook& H, std::vector<uint8_t>& B) {
             Put32(B, H.ImageAt, Get32(B, H.ImageAt) - 12);
         },
         "image block: bzip2 stream ends before its end marker at offset " + Img},
        {"image count beyond the block", [](THandBook& H) { Put32(H.Images, 0, 1000); }, Same,
         "image block: image count 1000 does not fit in the"},
        {"picture stream not bzip2", [](THandBook& H) { H.Images[4 + 17] = 'Q'; }, Same,
         "image block: picture 0 at offset 4:"},
        {"picture entry cut", [](THandBook& H) { H.Images.resize(4 + 6); }, Same,
         "image block: image count 1 does not fit"},
        {"second picture entry cut",
         [](THandBook& H) {
             Put32(H.Images, 0, 2);
             H.Images.resize(H.Images.size() + 17 - 10, 0);
         },
         Same, "image block: picture 1 at offset"},
        {"negative anchor count", [](THandBook& H) { Put32(H.AnchorBlock, 0, -1); }, Same,
         "anchor block: anchor count -1 does not fit"},
        {"anchor name longer than the block", [](THandBook& H) { Put32(H.AnchorBlock, 12, 99); },
         Same, "anchor block: anchor name has length 99, only"},
        {"page table of one entry", None,
         [](THandBook& H, std::vector<uint8_t>& B) { Put32(B, H.TableAt, 1); },
         "book: page table holds 1 entries; a book needs at least 2"},
        {"page table of no entry", None,
         [](THandBook& H, std::vector<uint8_t>& B) { Put32(B, H.TableAt, 0); },
         "book: page table holds 0 entries"},
        {"page table longer than the book", None,
         [](THandBook& H, std::vector<uint8_t>& B) { Put32(B, H.TableAt, 100000000); },
         "book: page-table count 100000000 does not fit in the"},
        {"page offset past the end", None,
         [](THandBook& H, std::vector<uint8_t>& B) {
             Put32(B, H.TableAt + 4, int32_t(B.size()) + 10);
         },
         "book: page 0 offset"},
        {"page offset inside the header", None,
         [](THandBook& H, std::vector<uint8_t>& B) { Put32(B, H.TableAt + 8, 12); },
         "book: page 1 offset 12 lies outside the page data at offset 12"},
        {"page block longer than the book", None,
         [](THandBook& H, std::vector<uint8_t>& B) { Put32(B, H.Page0At + 1, 0x10000000); },
         "book: page 0 block length 268435456 passes the end of the book"},
        {"no style block", None, [](THandBook& H, std::vector<uint8_t>& B) { B.resize(H.StyleAt); },
         "style block: compressed size needs 4 bytes, only 0 left at offset " + Sty},
        {"style record cut", [](THandBook& H) { H.StyleBlock.resize(H.StyleBlock.size() - 3); },
         Same, "style block: record 5 at offset"},
        {"style count beyond the block", [](THandBook& H) { Put32(H.StyleBlock, 0, 70000); }, Same,
         "style block: style count 70000 does not fit"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        THandBook H;
        C.Parts(H);
        std::vector<uint8_t> Bytes = H.Assemble();
        C.Bytes(H, Bytes);
        const std::string Message = LoadError(Bytes);
        EXPECT_NE(Message.find(C.Message), std::string::npos) << "got: " << Message;
    }
}

TEST(Loading, PageSizesNoScreenCouldShowAreDamagedHeaders) {
    struct TCase {
        int32_t Width, Height, Left, Right;
        std::string Message; // "" loads
    };
    const std::string Wide = " is larger than any screen (at most 16384 pixels) at offset ";
    const std::string Thin = " is less than one pixel at offset ";
    const TCase Cases[] = {
        {INT32_MAX, 300, 0, 0, "book: page width 2147483647" + Wide + "1024"},
        {-1, 300, 0, 0, "book: page width -1" + Thin + "1024"},
        {100000, 300, 0, 0, "book: page width 100000" + Wide + "1024"},
        {0, 300, 0, 0, "book: page width 0" + Thin + "1024"},
        {16385, 300, 0, 0, "book: page width 16385" + Wide + "1024"},
        {INT32_MIN, 300, 0, 0, "book: page width -2147483648" + Thin + "1024"},
        {500, INT32_MAX, 0, 0, "book: page height 2147483647" + Wide + "1028"},
        {500, -1, 0, 0, "book: page height -1" + Thin + "1028"},
        {500, 100000, 0, 0, "book: page height 100000" + Wide + "1028"},
        {500, 0, 0, 0, "book: page height 0" + Thin + "1028"},
        // Two columns in one pixel: each page alone would be 0 wide.
        {1, 300, 1, 0,
         "book: page width 1 leaves each page of a two-page book less than one pixel wide at "
         "offset 1024"},
        {1, 1, 0, 0, ""},
        {2, 1, 1, 1, ""}, // two pages of one pixel each
        {16384, 16384, 10, 8000, ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Width) + " x " + std::to_string(C.Height));
        THandBook H;
        Put32(H.Header, 0x400, C.Width);
        Put32(H.Header, 0x404, C.Height);
        Put32(H.Header, 0x408, C.Left);
        Put32(H.Header, 0x410, C.Right);
        const std::vector<uint8_t> Bytes = H.Assemble();
        if (C.Message.empty()) {
            TBook Book;
            LoadBook(Book, bookfix::Source(Bytes));
            EXPECT_EQ(Book.BookWidth, C.Width);
            EXPECT_EQ(Book.PageCount(), 1);
            continue;
        }
        EXPECT_EQ(LoadError(Bytes), C.Message);
        // Refused before the book's information would be shown.
        TBook Book;
        int Calls = 0;
        EXPECT_THROW(LoadBook(Book, bookfix::Source(Bytes), [&] { ++Calls; }), EBookError);
        EXPECT_EQ(Calls, 0);
    }
}

TEST(Loading, DamagedPagesShowEmptyAndSayWhy) {
    struct TCase {
        const char* Name;
        std::function<void(THandBook&, std::vector<uint8_t>&)> Damage;
        std::string Message;
    } Cases[] = {
        {"payload not bzip2",
         [](THandBook& H, std::vector<uint8_t>& B) { B[H.Page0At + 5 + 4] = 'Z'; },
         "payload: not a bzip2 stream (bad signature)"},
        {"inner size beyond the payload",
         [](THandBook& H, std::vector<uint8_t>& B) { Put32(B, H.Page0At + 5, 5000); },
         "payload: compressed size 5000 passes the end of the data"},
        {"payload shorter than its stream",
         [](THandBook& H, std::vector<uint8_t>& B) {
             Put32(B, H.Page0At + 1, 4 + 20);
             Put32(B, H.Page0At + 5, 20);
         },
         "payload: bzip2 stream ends before its end marker"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        THandBook H;
        std::vector<uint8_t> Bytes = H.Assemble();
        C.Damage(H, Bytes);
        for (bookfix::TSourceMaker Kind : bookfix::SourceKinds) {
            TBook Book;
            LoadBook(Book, Kind(Bytes));
            TPage& Page = Book.CurrentPage();
            EXPECT_TRUE(Page.Lines.empty());
            EXPECT_FALSE(Page.Unloaded);
            EXPECT_NE(Book.PageError.find("page block at offset " + std::to_string(H.Page0At)),
                      std::string::npos);
            EXPECT_NE(Book.PageError.find(C.Message), std::string::npos) << Book.PageError;
        }
    }

    struct TLinesCase {
        const char* Name;
        std::function<void(std::vector<uint8_t>&)> Damage;
        std::string Message;
    } LineCases[] = {
        {"line count beyond the page", [](std::vector<uint8_t>& P) { Put32(P, 0, 5); },
         "decompressed: line count 5 does not fit"},
        {"item count beyond the page", [](std::vector<uint8_t>& P) { Put32(P, 29, 1000); },
         "decompressed: item count 1000 does not fit"},
        {"line cut in its fields", [](std::vector<uint8_t>& P) { P.resize(20); },
         "decompressed: line count 1 does not fit"},
    };
    for (const auto& C : LineCases) {
        SCOPED_TRACE(C.Name);
        THandBook H;
        C.Damage(H.Page0);
        TBook Book;
        LoadBook(Book, bookfix::Source(H.Assemble()));
        EXPECT_TRUE(Book.CurrentPage().Lines.empty());
        EXPECT_NE(Book.PageError.find(C.Message), std::string::npos) << Book.PageError;
    }
}

TEST(Loading, DecompressionStopsAtItsCeiling) {
    // libbz2's own stream of 257 MiB of zero bytes.
    std::ifstream In(EBOOK_SOURCE_DIR "/tests/book/data/zeros-257MiB.bz2", std::ios::binary);
    std::vector<uint8_t> Stream((std::istreambuf_iterator<char>(In)), {});
    ASSERT_FALSE(Stream.empty());
    std::vector<uint8_t> Bytes;
    I32(Bytes, int32_t(Stream.size()));
    Bytes.insert(Bytes.end(), Stream.begin(), Stream.end());
    TMemFile Source, Target;
    Source.Data = Bytes;
    try {
        DecompressBlock(Source, Target, "test block");
        FAIL() << "no error";
    } catch (const EBookError& E) {
        EXPECT_STREQ(E.what(), "test block: decompresses to more than 256 MiB at offset 0");
    }
}

TEST(Loading, DecompressBlockLeavesExactBytesAndSourceAfterTheBlock) {
    struct TCase {
        std::vector<uint8_t> Raw;
    } Cases[] = {{{}}, {{1, 2, 3}}, {std::vector<uint8_t>(100000, 7)}};
    for (const auto& C : Cases) {
        TMemFile Source, Target;
        Source.Data = Block(C.Raw);
        const size_t End = Source.Data.size();
        Source.Data.push_back(0xEE);
        Target.Data = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
        Target.Position = 5;
        DecompressBlock(Source, Target);
        EXPECT_EQ(Target.Data, C.Raw);
        EXPECT_EQ(Target.Position, 0);
        EXPECT_EQ(Source.Position, int32_t(End));
        // The same in place from a fixed block.
        TPtrFile Fixed(Source.Data.data(), int32_t(Source.Data.size()));
        DecompressBlock(Fixed, Target);
        EXPECT_EQ(Target.Data, C.Raw);
        EXPECT_EQ(Fixed.Position, int32_t(End));
    }
}

TEST(Loading, FindsBookBinThenTheSaveFolder) {
    namespace fs = std::filesystem;
    const fs::path Old = fs::current_path();
    const fs::path Dir =
        fs::temp_directory_path() /
        ("book-source-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(Dir);
    fs::current_path(Dir);
    auto Write = [](const std::string& Name, const std::vector<uint8_t>& B) {
        std::ofstream(Name, std::ios::binary)
            .write(reinterpret_cast<const char*>(B.data()), long(B.size()));
    };
    auto Read = [](const std::string& Name) {
        std::ifstream F(Name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
    };
    // The book's stream is opened for reading only: what is written through
    // it never reaches the file (permissions cannot tell: the tests may run
    // as a user whom no permission stops).
    auto WritesNothing = [&Read](TBook& Book, const std::string& Name) {
        const std::vector<uint8_t> Before = Read(Name);
        const uint8_t Zeros[16] = {};
        Book.Source->Seek(0);
        Book.Source->Write(Zeros, sizeof Zeros);
        Book.Source->Seek(Book.Source->GetSize());
        Book.Source->Write(Zeros, sizeof Zeros);
        Book.Source.reset(); // closed: anything buffered would reach the file now
        return Read(Name) == Before;
    };
    bookfix::TSample One = bookfix::SampleBook(1);
    bookfix::TSample Three = bookfix::SampleBook(3);
    {
        TBook Book;
        try {
            LoadBookResource(Book);
            ADD_FAILURE() << "loaded without a book";
        } catch (const EBookError& E) {
            EXPECT_NE(std::string(E.what()).find("no book found"), std::string::npos);
        }
        // Looking created nothing, in this folder or the save folder.
        EXPECT_FALSE(FileExists("book.bin"));
        EXPECT_FALSE(FileExists("c:\\save\\book.bin"));
    }
#ifndef _WIN32
    // Natively the fallback name is an ordinary file name in this folder.
    Write("c:\\save\\book.bin", One.Writer.Build());
    {
        TBook Book;
        LoadBookResource(Book);
        EXPECT_EQ(Book.PageCount(), 1);
        EXPECT_TRUE(WritesNothing(Book, "c:\\save\\book.bin"));
    }
#endif
    Write("book.bin", Three.Writer.Build());
    fs::permissions("book.bin", fs::perms::owner_read | fs::perms::group_read);
    {
        TBook Book;
        LoadBookResource(Book);
        EXPECT_EQ(Book.PageCount(), 3); // book.bin comes first, read-only is fine
    }
    fs::permissions("book.bin", fs::perms::owner_all);
    {
        TBook Book;
        LoadBookResource(Book);
        ASSERT_EQ(Book.PageCount(), 3);
        EXPECT_TRUE(WritesNothing(Book, "book.bin"));
    }
    Write("book.bin", {});
    {
        TBook Book;
        try {
            LoadBookResource(Book);
            ADD_FAILURE() << "an empty book.bin loaded";
        } catch (const EBookError& E) {
            EXPECT_STREQ(E.what(), "book: header needs 1595 bytes, only 0 left at offset 0");
        }
    }
    fs::current_path(Old);
    fs::remove_all(Dir);
}
