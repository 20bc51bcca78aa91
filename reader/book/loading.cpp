// The loader: header, image, anchor and style blocks, the page table, and
// page blocks on demand. Everything stored is checked before it is used;
// the errors of the readers below (short data, bad bzip2, bad pictures,
// the allocator) all leave through here as EBookError with a message that
// says what is wrong and where. The Win32 resource lookup is in
// loading_win.cpp.
#include "reader/book/loading.h"

#include <bzlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "base/littleendian.h"
#include "reader/book/anchorz.h"
#include "reader/book/bookstyle.h"
#include "reader/pixels/imageclass.h"

namespace {

// Smallest stored size of an image entry, a style record, a line and an
// item, for checking counts against what is left.
constexpr int32_t MinImageEntry = 17;
constexpr int32_t MinStyleRecord = 22;
constexpr int32_t MinLineRecord = 29;
constexpr int32_t LineFields = 25; // a line's record before its item count
constexpr int32_t ItemRecord = 4;

const char* BzipMessage(int Code) {
    switch (Code) {
    case BZ_DATA_ERROR_MAGIC:
        return "not a bzip2 stream (bad signature)";
    case BZ_DATA_ERROR:
        return "damaged bzip2 data";
    case BZ_MEM_ERROR:
        return "out of memory while decompressing";
    case BZ_PARAM_ERROR:
        return "bzip2 refused its parameters";
    case BZ_CONFIG_ERROR:
        return "the bzip2 library is misbuilt";
    default:
        return "bzip2 stream cannot be decompressed";
    }
}

// Ends a bzip2 decompression whatever happens.
struct TBzipStream {
    bz_stream S{};
    bool Open = false;
    ~TBzipStream() {
        if (Open) BZ2_bzDecompressEnd(&S);
    }
};

// Decompresses Size bytes at Input into Out (replacing its contents), with
// the growth rule and the ceiling of DecompressBlock.
void Decompress(const uint8_t* Input, int32_t Size, std::vector<uint8_t>& Out, TReader& R,
                int64_t BlockOffset) {
    const int64_t Step = std::max<int64_t>((int64_t(Size) + 255) / 256 * 256, 256);
    int64_t Length = std::clamp<int64_t>(int64_t(Size) * 10, 256, MaxBlockBytes);
    Out.clear();
    Out.resize(size_t(Length));

    TBzipStream Z;
    int Code = BZ2_bzDecompressInit(&Z.S, 0, 0);
    if (Code == BZ_MEM_ERROR) throw std::bad_alloc();
    if (Code != BZ_OK) R.Fail(BzipMessage(Code), BlockOffset);
    Z.Open = true;
    Z.S.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(Input));
    Z.S.avail_in = unsigned(Size);
    uint64_t Done = 0;
    for (;;) {
        Z.S.next_out = reinterpret_cast<char*>(Out.data() + Done);
        Z.S.avail_out = unsigned(Length - int64_t(Done));
        const unsigned InBefore = Z.S.avail_in, OutBefore = Z.S.avail_out;
        Code = BZ2_bzDecompress(&Z.S);
        Done += OutBefore - Z.S.avail_out;
        if (Code == BZ_STREAM_END) break;
        if (Code == BZ_MEM_ERROR) throw std::bad_alloc();
        if (Code != BZ_OK) R.Fail(BzipMessage(Code), BlockOffset);
        if (Z.S.avail_out == 0) {
            if (Length >= MaxBlockBytes)
                R.Fail("decompresses to more than " + std::to_string(MaxBlockBytes >> 20) + " MiB",
                       BlockOffset);
            Length = std::min(Length + Step, MaxBlockBytes);
            if (size_t(Length) > Out.capacity())
                Out.reserve(size_t(std::min<int64_t>(
                    std::max<int64_t>(Length, int64_t(Out.capacity()) * 2), MaxBlockBytes)));
            Out.resize(size_t(Length));
        } else if (Z.S.avail_in == 0 || (Z.S.avail_in == InBefore && Z.S.avail_out == OutBefore)) {
            R.Fail("bzip2 stream ends before its end marker", BlockOffset);
        }
    }
    Out.resize(size_t(Done));
}

// Any error below the loader as EBookError, with Where in front; memory
// that ran out stays told apart (EBookMemory), since the book may be sound.
[[noreturn]] void Rethrow(const std::string& Where) {
    try {
        throw;
    } catch (const EBookError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw EBookMemory(Where + ": not enough memory");
    } catch (const std::exception& E) {
        throw EBookError(Where + ": " + E.what());
    }
}

void ReadImages(TMemFile& Block) {
    TReader R(Block, "image block");
    const int32_t N = R.Count("image count", MinImageEntry);
    for (int32_t I = 0; I < N; ++I) {
        const int32_t At = Block.GetPosition();
        const std::string Where =
            "image block: picture " + std::to_string(I) + " at offset " + std::to_string(At);
        try {
            AddImage(Block);
        } catch (const EBookMemory& E) {
            throw EBookMemory(Where + ": " + E.what());
        } catch (const EBookError& E) {
            throw EBookError(Where + ": " + E.what());
        } catch (...) {
            Rethrow(Where);
        }
    }
}

void ReadStyles(TMemFile& Block) {
    TReader R(Block, "style block");
    const int32_t N = R.Count("style count", MinStyleRecord);
    TStyle Scratch;
    for (int32_t I = 0; I < N; ++I) {
        const int32_t At = Block.GetPosition();
        try {
            ReadStyle(Scratch, Block);
        } catch (const EBookMemory&) {
            throw;
        } catch (const EBookError& E) {
            throw EBookError("style block: record " + std::to_string(I) + " at offset " +
                             std::to_string(At) + ": " + E.what());
        }
        RegisterStyle(Scratch);
    }
}

// A page no screen could show, or less than a pixel wide or high: the
// header is damaged, and no window is made for it.
void CheckPageSize(const TBook& Book, TReader& R) {
    auto Side = [&R](const char* Name, int32_t Value, int32_t At) {
        const std::string Text = std::string("page ") + Name + " " + std::to_string(Value);
        if (Value < 1) R.Fail(Text + " is less than one pixel", At);
        if (Value > MaxPageSide)
            R.Fail(Text + " is larger than any screen (at most " + std::to_string(MaxPageSide) +
                       " pixels)",
                   At);
    };
    Side("width", Book.BookWidth, 0x400);
    Side("height", Book.BookHeight, 0x404);
    if (Book.IsTwoPage() && Book.BookWidth / 2 < 1)
        R.Fail("page width " + std::to_string(Book.BookWidth) +
                   " leaves each page of a two-page book less than one pixel wide",
               0x400);
}

// Checks that a page block starts inside the data and its payload fits;
// returns the offset just after the block.
int32_t CheckPageBlock(TFile& Source, TReader& R, int32_t Index, int32_t Offset) {
    const std::string Page = "page " + std::to_string(Index);
    if (Offset < BookHeaderSize || Offset > Source.GetSize())
        R.Fail(Page + " offset " + std::to_string(Offset) + " lies outside the page data", Offset);
    Source.Seek(Offset);
    R.UInt8("page block reserved byte");
    const int32_t L = R.Int32("page block length");
    if (L < 0 || L > R.Remaining())
        R.Fail(Page + " block length " + std::to_string(L) + " passes the end of the book (" +
                   std::to_string(R.Remaining()) + " bytes left)",
               Offset);
    return Source.GetPosition() + L;
}

void ReadCompressed(TFile& Source, TReader& R, std::vector<uint8_t>& Out) {
    const int32_t At = Source.GetPosition();
    const int32_t N = R.Int32("compressed size");
    if (N < 0 || N > R.Remaining())
        R.Fail("compressed size " + std::to_string(N) + " passes the end of the data (" +
                   std::to_string(R.Remaining()) + " bytes left)",
               At);
    // A block in a mapped resource is decompressed in place.
    if (auto* Ptr = dynamic_cast<TPtrFile*>(&Source)) {
        int32_t Available = 0;
        const uint8_t* In = Ptr->Peek(Available);
        if (Available >= N) {
            Decompress(In, N, Out, R, At);
            Source.Seek(Source.GetPosition() + N);
            return;
        }
    }
    std::vector<uint8_t> In(static_cast<size_t>(N));
    R.Bytes(In.data(), N, "compressed data");
    Decompress(In.data(), N, Out, R, At);
}

// A scratch buffer that a damaged page made huge is given back afterwards.
class TScratchTrim {
  public:
    explicit TScratchTrim(std::vector<uint8_t>& Buffer) : Buffer(Buffer) {}
    ~TScratchTrim() {
        if (Buffer.capacity() > KeptScratch) std::vector<uint8_t>().swap(Buffer);
    }
    TScratchTrim(const TScratchTrim&) = delete;
    TScratchTrim& operator=(const TScratchTrim&) = delete;

  private:
    static constexpr size_t KeptScratch = size_t(1) << 20;
    std::vector<uint8_t>& Buffer;
};

} // namespace

void DecompressBlock(TFile& Source, TMemFile& Target, const std::string& What) {
    TReader R(Source, What);
    ReadCompressed(Source, R, Target.Data);
    Target.Position = 0;
}

void LoadPageLines(TPage& Page, TFile& Source) {
    Page.Unloaded = false;
    Page.Lines.clear();
    std::string What = "page block"; // short enough to need no memory
    try {
        What += " at offset " + std::to_string(Page.Offset);
        TReader R(Source, What);
        if (Page.Offset < 0 || Page.Offset > Source.GetSize())
            R.Fail("offset lies outside the book", Page.Offset);
        Source.Seek(Page.Offset);
        R.UInt8("reserved byte");
        const int32_t L = R.Int32("payload length");
        if (L < 0 || L > R.Remaining())
            R.Fail("payload length " + std::to_string(L) + " passes the end of the book");
        // The decompressed page is only parsed, never kept: one buffer per
        // thread serves every page, so reading a page allocates little more
        // than its lines.
        thread_local std::vector<uint8_t> Decompressed;
        TScratchTrim Trim(Decompressed);
        int32_t Available = 0;
        auto* Mapped = dynamic_cast<TPtrFile*>(&Source);
        const uint8_t* InPlace = Mapped ? Mapped->Peek(Available) : nullptr;
        if (InPlace && Available >= L) {
            // A mapped resource: the payload is read where it lies.
            TPtrFile Payload(InPlace, L);
            TReader P(Payload, What + ", payload");
            ReadCompressed(Payload, P, Decompressed);
            Source.Seek(Source.GetPosition() + L);
        } else {
            TMemFile Payload;
            Payload.Data.resize(size_t(L));
            R.Bytes(Payload.Data.data(), L, "payload");
            TReader P(Payload, What + ", payload");
            ReadCompressed(Payload, P, Decompressed);
        }
        TPtrFile Block(static_cast<const void*>(Decompressed.data()), int32_t(Decompressed.size()));
        TReader B(Block, What + ", decompressed");
        const int32_t LineCount = B.Count("line count", MinLineRecord);
        Page.Lines.reserve(size_t(LineCount));
        for (int32_t I = 0; I < LineCount; ++I) {
            // The six int32 fields and the alignment byte in one read: a page
            // holds thousands of fields, and each read is checked anyway.
            uint8_t Fields[LineFields];
            B.Bytes(Fields, LineFields, "line fields");
            auto Line = std::make_unique<TLine>(laJustify);
            Line->Width = GetLEInt32(Fields);
            Line->Height = GetLEInt32(Fields + 4);
            Line->Ascent = GetLEInt32(Fields + 8);
            Line->Descent = GetLEInt32(Fields + 12);
            Line->LeftIndent = GetLEInt32(Fields + 16);
            Line->RightIndent = GetLEInt32(Fields + 20);
            Line->Align = Fields[24];
            const int32_t ItemCount = B.Count("item count", ItemRecord);
            // The count fits in what is left: the items are read in place.
            const uint8_t* Items = Block.Block + Block.Position;
            Line->Items.reserve(size_t(ItemCount));
            for (int32_t K = 0; K < ItemCount; ++K, Items += ItemRecord)
                Line->Items.emplace_back(GetLE16(Items), GetLE16(Items + 2));
            Block.Position += ItemCount * ItemRecord;
            Page.Lines.push_back(std::move(Line));
        }
    } catch (...) {
        Page.Lines.clear();
        try {
            Rethrow(What);
        } catch (const EBookMemory&) {
            Page.Unloaded = true; // nothing wrong with the page: try again later
            throw;
        }
    }
}

void LoadBook(TBook& Book, std::unique_ptr<TFile> Source, const TNotify& OnHeader) {
    try {
        TMemFile Block;
        Book.Source = std::move(Source);
        TFile& S = *Book.Source;
        S.Seek(0);
        TBook::ClearBook();

        TReader R(S, "book");
        R.Bytes(Book.Header.data(), BookHeaderSize, "header");
        Book.ParseHeader();
        CheckPageSize(Book, R);
        if (OnHeader) OnHeader();

        DecompressBlock(S, Block, "image block");
        ReadImages(Block);
        DecompressBlock(S, Block, "anchor block");
        ReadAnchors(Block);

        const int32_t TableAt = S.GetPosition();
        const int32_t N = R.Count("page-table count", 4);
        if (N < 2)
            R.Fail("page table holds " + std::to_string(N) +
                       " entries; a book needs at least 2 (one page and the trailing entry)",
                   TableAt);
        std::vector<int32_t> Offsets(static_cast<size_t>(N));
        for (int32_t& Offset : Offsets)
            Offset = R.Int32("page offset");
        int32_t StyleAt = 0;
        for (int32_t I = 0; I < N; ++I)
            StyleAt = CheckPageBlock(S, R, I, Offsets[size_t(I)]);

        Book.Pages.clear();
        Book.Pages.reserve(size_t(N));
        for (int32_t Offset : Offsets) {
            auto Page = std::make_unique<TPage>();
            Page->Offset = Offset;
            Page->Unloaded = true;
            Book.Pages.push_back(std::move(Page));
        }

        S.Seek(StyleAt);
        DecompressBlock(S, Block, "style block");
        ReadStyles(Block);

        Book.Pages.pop_back();
    } catch (...) {
        Rethrow("book");
    }
}

std::unique_ptr<TFile> OpenBookSource(void* Module) {
    if (auto Resource = OpenBookResourceStream(Module)) return Resource;
    for (const char* Name : {"book.bin", "c:\\save\\book.bin"})
        if (FileExists(Name))
            if (auto File = TDiskFile::OpenReadOnly(Name)) return File;
    return nullptr;
}

void LoadBookResource(TBook& Book, const TNotify& OnHeader) {
    auto Source = OpenBookSource();
    if (!Source)
        throw EBookError("no book found: the program carries no \"PAGORIX\" resource, and "
                         "neither \"book.bin\" nor \"c:\\save\\book.bin\" can be opened");
    LoadBook(Book, std::move(Source), OnHeader);
}
