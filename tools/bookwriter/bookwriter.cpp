// Book writer: little-endian byte output of header, blocks, page table and
// page blocks.
#include "tools/bookwriter/bookwriter.h"

#include <bzlib.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <thread>

#include "base/littleendian.h"

namespace {

// A growing byte buffer that writes numbers with the low byte first. Data is public because Build
// also pads it directly and takes file offsets from its size.
class TBytes {
  public:
    void U8(uint8_t V) { Data.push_back(V); }
    void U16(uint16_t V) {
        Data.resize(Data.size() + 2);
        PutLE16(Data.data() + Data.size() - 2, V);
    }
    void I32(int32_t V) {
        Data.resize(Data.size() + 4);
        PutLE32(Data.data() + Data.size() - 4, uint32_t(V));
    }
    void Raw(const std::vector<uint8_t>& B) { Data.insert(Data.end(), B.begin(), B.end()); }
    // Writes a four-byte length and then the bytes without an end mark: "ab" becomes 02 00 00 00
    // 61 62.
    void Counted(const std::string& S) {
        if (S.size() > size_t(std::numeric_limits<int32_t>::max()))
            throw EBookWriteError("string too long");
        I32(int32_t(S.size()));
        Data.insert(Data.end(), S.begin(), S.end());
    }
    // Overwrites four bytes that must already exist; Build uses it to fill in the page table.
    void PutI32(size_t At, int32_t V) { PutLE32(Data.data() + At, uint32_t(V)); }
    std::vector<uint8_t> Data;
};

// One length byte and up to 255 characters fill exactly the 256 bytes between two text fields of
// the header. The rest of a shorter field stays zero.
void ShortString(std::vector<uint8_t>& Header, size_t At, const std::string& S, const char* Field) {
    if (S.size() > 255) throw EBookWriteError(std::string(Field) + " is longer than 255 bytes");
    Header[At] = uint8_t(S.size());
    std::memcpy(Header.data() + At + 1, S.data(), S.size());
}

void PutI32(std::vector<uint8_t>& B, size_t At, int32_t V) {
    PutLE32(B.data() + At, uint32_t(V));
}

// The reader's style comparison.
bool SameStyle(const TBookStyle& A, const TBookStyle& B) {
    // The link text must match in every case. Two styles of the same kind, other than kind 1, are
    // then equal whatever their font. Otherwise the look decides, with font names compared only by
    // their byte sums, so "ab" and "ba" count as one name.
    if (A.LinkText != B.LinkText) return false;
    if (A.Kind == B.Kind && A.Kind != 1) return true;
    return FontNameSum(A.FontName) == FontNameSum(B.FontName) && A.StyleBits == B.StyleBits &&
           A.Size == B.Size && A.Colour == B.Colour;
}

int32_t ToInt32(size_t N, const char* What) {
    if (N > size_t(std::numeric_limits<int32_t>::max()))
        throw EBookWriteError(std::string(What) + " is too large for the format");
    return int32_t(N);
}

// Runs Work(0 .. Count-1) on up to Threads threads; the first exception
// is thrown again here.
void ParallelFor(size_t Count, unsigned Threads, const std::function<void(size_t)>& Work) {
    if (Threads <= 1 || Count <= 1) {
        for (size_t I = 0; I < Count; ++I)
            Work(I);
        return;
    }
    // Next hands out each index once, in no fixed order between threads, so Work may write only to
    // the slot of its own index.
    std::atomic<size_t> Next{0};
    std::exception_ptr Error;
    std::atomic<bool> Failed{false};
    auto Run = [&] {
        for (size_t I; !Failed && (I = Next++) < Count;) {
            try {
                Work(I);
            } catch (...) {
                // Only the first thread to set Failed stores its exception, so Error needs no
                // lock. The others stop before taking another index.
                if (!Failed.exchange(true)) Error = std::current_exception();
            }
        }
    };
    std::vector<std::thread> Pool;
    // Counting starts at 1 because the calling thread works too: 4 threads and 2 items start one
    // extra thread.
    for (unsigned T = 1; T < std::min<size_t>(Threads, Count); ++T)
        Pool.emplace_back(Run);
    Run();
    // All threads must have ended before Error is read, and before the Work they refer to goes
    // away.
    for (std::thread& T : Pool)
        T.join();
    if (Error) std::rethrow_exception(Error);
}

} // namespace

std::vector<uint8_t> Bzip2Compress(const uint8_t* Data, size_t Size, bool Fit) {
    // Worst case of bzip2: 1 % plus 600 bytes.
    unsigned int Length = unsigned(Size + Size / 100 + 601);
    std::vector<uint8_t> Out(Length);
    char None = 0; // libbz2 wants a pointer even for no input
    char* In = Size ? const_cast<char*>(reinterpret_cast<const char*>(Data)) : &None;
    // The block size is counted in steps of 100,000 bytes, from 1 to 9. Fit takes a small one that
    // holds the data with some room to spare: 200,000 bytes give 200000 / 90000 + 1 = 3.
    const int Block = Fit ? int(std::min<size_t>(9, Size / 90000 + 1)) : 9;
    // Picture cells repeat a lot (flat areas, the unused fourth byte), where
    // bzip2's main sort spends long before it falls back to its other sort;
    // falling back at once is faster there, and either sort gives the same
    // stream.
    const int WorkFactor = 1;
    const int Code = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(Out.data()), &Length, In,
                                              unsigned(Size), Block, 0, WorkFactor);
    if (Code != BZ_OK) throw EBookWriteError("bzip2 compression failed");
    // The call has replaced Length, the room available, with the size really used.
    Out.resize(Length);
    return Out;
}

// Puts the stream's length in front of it, not counting the four length bytes: a stream of 100
// bytes makes a block of 104.
std::vector<uint8_t> CompressedBlock(const std::vector<uint8_t>& Data, bool Fit) {
    std::vector<uint8_t> Block = Bzip2Compress(Data, Fit);
    const int32_t N = ToInt32(Block.size(), "compressed block");
    uint8_t Size[4];
    PutLE32(Size, uint32_t(N));
    Block.insert(Block.begin(), Size, Size + 4);
    return Block;
}

// The order of the bytes does not matter: "Ab" gives 65 + 98 = 163. Reading them as unsigned makes
// bytes above 127 add to the sum instead of lowering it.
int32_t FontNameSum(const std::string& Name) {
    uint32_t Sum = 0;
    for (unsigned char C : Name)
        Sum += C;
    return int32_t(Sum);
}

TBookWriter::TBookWriter() {
    // These five take the indexes 0 to 4. They are pushed directly because AddStyle would merge
    // the three of kind 0 into one and shift the indexes after it.
    for (uint8_t Kind : {0, 2, 4, 0, 0}) {
        TBookStyle S;
        S.Kind = Kind;
        StyleList.push_back(S);
    }
}

int32_t TBookWriter::AddImage(const TBookImage& Image) {
    // Multiplied in 64 bits, since 65536 by 65536 would wrap to 0 in 32 bits and match an empty
    // cell list.
    if (uint64_t(Image.Width) * Image.Height != Image.Cells.size())
        throw EBookWriteError("picture cells do not match its width and height");
    ImageList.push_back(Image);
    return int32_t(ImageList.size() - 1);
}

int32_t TBookWriter::AddAnchor(const std::string& Name, int32_t Page) {
    AnchorList.push_back({Name, Page});
    return int32_t(AnchorList.size() - 1);
}

// Returns the index of the first style that SameStyle accepts, so a caller may get back an entry
// that differs in its font.
int32_t TBookWriter::AddStyle(const TBookStyle& Style) {
    for (size_t I = 0; I < StyleList.size(); ++I)
        if (SameStyle(StyleList[I], Style)) return int32_t(I);
    // An item stores its style in 16 bits, so the list may hold 65,536 entries, with indexes 0 to
    // 65535.
    if (StyleList.size() > 0xFFFF) throw EBookWriteError("more styles than an item can index");
    StyleList.push_back(Style);
    return int32_t(StyleList.size() - 1);
}

// Styles must be added before the pages that use them; otherwise the page is refused and nothing
// is stored.
int32_t TBookWriter::AddPage(const TBookPage& Page) {
    for (const TBookLine& Line : Page.Lines)
        for (const TBookItem& Item : Line.Items)
            if (Item.Style >= StyleList.size())
                throw EBookWriteError("page item names style " + std::to_string(Item.Style) +
                                      ", which was not added");
    PageList.push_back(Page);
    return int32_t(PageList.size() - 1);
}

std::vector<uint8_t> TBookWriter::ImageBlockBytes() const {
    // Pictures are compressed in parallel, each into its own slot, and written afterwards in list
    // order, so the number of threads does not change the bytes.
    std::vector<std::vector<uint8_t>> Streams(ImageList.size());
    ParallelFor(ImageList.size(), Threads, [&](size_t I) {
        const TBookImage& Image = ImageList[I];
        std::vector<uint8_t> Cells;
        Cells.reserve(Image.Cells.size() * 4);
        // Rows are stored from the bottom up. The test comes before the decrement, so a height of
        // 2 gives rows 1 and 0, and a height of 0 gives none without wrapping.
        for (uint32_t Row = Image.Height; Row-- > 0;)
            for (uint32_t X = 0; X < Image.Width; ++X) {
                const uint32_t C = Image.Cells[size_t(Row) * Image.Width + X];
                // The low byte goes first: 0x00112233 becomes 33 22 11 00.
                for (int Shift = 0; Shift < 32; Shift += 8)
                    Cells.push_back(uint8_t(C >> Shift));
            }
        Streams[I] = Bzip2Compress(Cells, FitBlockSizes);
    });
    TBytes B;
    B.I32(ToInt32(ImageList.size(), "image count"));
    for (size_t I = 0; I < ImageList.size(); ++I) {
        const TBookImage& Image = ImageList[I];
        const std::vector<uint8_t>& Stream = Streams[I];
        B.I32(Image.Baseline);
        B.U8(Image.Overlap);
        B.I32(ToInt32(Stream.size(), "picture stream"));
        B.I32(int32_t(Image.Width));
        B.I32(int32_t(Image.Height));
        B.Raw(Stream);
    }
    return B.Data;
}

std::vector<uint8_t> TBookWriter::AnchorBlockBytes() const {
    TBytes B;
    B.I32(ToInt32(AnchorList.size(), "anchor count"));
    for (const TBookAnchor& A : AnchorList) {
        B.Counted(A.Name);
        B.I32(A.Page);
    }
    return B.Data;
}

std::vector<uint8_t> TBookWriter::StyleBlockBytes() const {
    TBytes B;
    B.I32(ToInt32(StyleList.size(), "style count"));
    for (const TBookStyle& S : StyleList) {
        B.Counted(S.FontName);
        B.U8(S.StyleBits);
        B.I32(S.Size);
        B.I32(S.Colour);
        // The sum is stored beside the name and must come from the same function that SameStyle
        // uses.
        B.I32(FontNameSum(S.FontName));
        B.U8(S.Kind);
        B.Counted(S.LinkText);
    }
    return B.Data;
}

// A line takes 29 bytes before its items (six numbers, the alignment byte and the item count) and
// 4 bytes per item, so 10 items make 69. A page without lines is just a zero count.
std::vector<uint8_t> TBookWriter::PageBytes(const TBookPage& Page) {
    TBytes B;
    B.I32(ToInt32(Page.Lines.size(), "line count"));
    for (const TBookLine& L : Page.Lines) {
        B.I32(L.Width);
        B.I32(L.Height);
        B.I32(L.Ascent);
        B.I32(L.Descent);
        B.I32(L.LeftIndent);
        B.I32(L.RightIndent);
        B.U8(L.Align);
        B.I32(ToInt32(L.Items.size(), "item count"));
        for (const TBookItem& Item : L.Items) {
            B.U16(Item.Code);
            B.U16(Item.Style);
        }
    }
    return B.Data;
}

std::vector<uint8_t> TBookWriter::Build() const {
    // The last field starts at 0x637 and takes four bytes, which ends the header at exactly 1595.
    // Bytes not set below stay zero.
    std::vector<uint8_t> Header(1595, 0);
    ShortString(Header, 0x000, Title, "title");
    ShortString(Header, 0x100, Author, "author");
    ShortString(Header, 0x200, Publisher, "publisher");
    ShortString(Header, 0x300, Edition, "edition");
    PutI32(Header, 0x400, BookWidth);
    PutI32(Header, 0x404, BookHeight);
    PutI32(Header, 0x408, LeftMargin);
    PutI32(Header, 0x40C, TopMargin);
    PutI32(Header, 0x410, RightMargin);
    PutI32(Header, 0x414, BottomMargin);
    PutI32(Header, 0x41C, BackgroundImage);
    PutI32(Header, 0x420, DigitImages);
    Header[0x42C] = GlyphBlend;
    Header[0x42D] = uint8_t(GlyphKeyColour);
    Header[0x42E] = uint8_t(GlyphKeyColour >> 8);
    Header[0x42F] = uint8_t(GlyphKeyColour >> 16);
    PutI32(Header, 0x632, FirstSpreadPage);
    Header[0x636] = SpineLine;
    PutI32(Header, 0x637, SpineColour);

    TBytes Out;
    Out.Raw(Header);
    Out.Raw(CompressedBlock(ImageBlockBytes(), FitBlockSizes));
    Out.Raw(CompressedBlock(AnchorBlockBytes(), FitBlockSizes));

    // Table entries: the pages, then the trailing page.
    std::vector<const TBookPage*> Entries;
    for (const TBookPage& P : PageList)
        Entries.push_back(&P);
    Entries.push_back(&TrailingPage);
    const int32_t N = ToInt32(Entries.size(), "page table");
    Out.I32(N);
    // Kept as an offset and not a pointer, because Out.Data moves as it grows. The zeros that
    // follow hold the place until each block's position is known.
    const size_t Table = Out.Data.size();
    for (int32_t I = 0; I < N; ++I)
        Out.I32(0);

    std::vector<size_t> Order;
    // The bound leaves out the trailing page, which is added after any reversal and so always
    // comes last in the file.
    for (size_t I = 0; I + 1 < Entries.size(); ++I)
        Order.push_back(I);
    if (ReversePageBlocks) std::vector<size_t>(Order.rbegin(), Order.rend()).swap(Order);
    Order.push_back(Entries.size() - 1);
    std::vector<std::vector<uint8_t>> Payloads(Entries.size());
    ParallelFor(Entries.size(), Threads, [&](size_t I) {
        Payloads[I] = CompressedBlock(PageBytes(*Entries[I]), FitBlockSizes);
    });
    for (size_t I : Order) {
        // The gap is filled before the position is taken, so the table entry points at the block's
        // first byte and not at the padding. A gap of zero or less adds nothing.
        Out.Data.resize(Out.Data.size() + size_t(PageGap > 0 ? PageGap : 0), 0xEE);
        Out.PutI32(Table + 4 * I, ToInt32(Out.Data.size(), "book"));
        const std::vector<uint8_t>& Payload = Payloads[I];
        Out.U8(Entries[I]->Reserved);
        // This length covers the payload together with the payload's own four-byte length: a
        // stream of 100 bytes gives 104 here and 100 inside.
        Out.I32(ToInt32(Payload.size(), "page block"));
        Out.Raw(Payload);
    }
    Out.Raw(CompressedBlock(StyleBlockBytes(), FitBlockSizes));
    // Called only for its check: the style block, written last, can still push the book past the
    // 32-bit limit.
    ToInt32(Out.Data.size(), "book");
    return Out.Data;
}
