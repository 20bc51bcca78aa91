// embed: decoding of the built-in pictures. The per-cell SetCell loop is
// deliberate and cheap (about 100 000 cells, once per run); it keeps the
// stored form independent of the views' bottom-up memory layout.
#include "reader/imaging/embed.h"

#include <bzlib.h>

#include <cstring>
#include <string>

// Expands each built-in picture once, during static initialisation, and publishes the results
// through these process-wide pointers. EmbedStartup walks the EmbeddedPictures table; for each
// entry DecodePicture has Bunzip expand the stream under a limit taken from the picture's
// dimensions, then writes the cells. The pointers start as constant null, so no later initialiser
// resets them once filled. A decoding error thrown at that stage ends the program.
TXif* PrevCornerImage = nullptr;
TXif* NextCornerImage = nullptr;
TXif* CloseImage = nullptr;
TXif* MinimiseImage = nullptr;
TXif* InfoImage = nullptr;
TXif* PrintImage = nullptr;
TXif* RotateImage = nullptr;
TXif* BackImage = nullptr;
TSurface* MessageSurface = nullptr;

// DecodePicture passes the exact size it expects as Limit. The buffer may grow to Limit + 1 bytes:
// the spare byte tells a stream that ends at Limit from one that runs past it.
std::unique_ptr<unsigned char[]> Bunzip(const unsigned char* Data, int32_t Size, uint64_t Limit,
                                        uint64_t& OutSize) {
    if (Size <= 0) throw EImageError("picture stream is empty");
    // Growth step: the compressed size rounded up to a multiple of 256. A 300-byte stream starts
    // with 3000 bytes and grows by 512.
    const uint64_t Step = (uint64_t(Size) + 255) / 256 * 256;
    uint64_t Capacity = uint64_t(Size) * 10;
    if (Capacity > Limit + 1) Capacity = Limit + 1;
    std::unique_ptr<unsigned char[]> Out(new unsigned char[Capacity]);
    bz_stream S;
    // Null allocator fields make bzip2 use malloc and free, so they are cleared before the init
    // call.
    std::memset(&S, 0, sizeof S);
    if (BZ2_bzDecompressInit(&S, 0, 0) != BZ_OK)
        throw EImageError("bzip2 decompressor could not start");
    S.next_in = const_cast<char*>(reinterpret_cast<const char*>(Data));
    S.avail_in = unsigned(Size);
    uint64_t Done = 0;
    for (;;) {
        S.next_out = reinterpret_cast<char*>(Out.get() + Done);
        S.avail_out = unsigned(Capacity - Done);
        int R = BZ2_bzDecompress(&S);
        Done = Capacity - S.avail_out;
        if (R == BZ_STREAM_END) break;
        if (R != BZ_OK) {
            BZ2_bzDecompressEnd(&S);
            throw EImageError("picture stream is not valid bzip2 data");
        }
        if (S.avail_out != 0) { // input used up before the end marker
            BZ2_bzDecompressEnd(&S);
            throw EImageError("picture stream ends before its end marker");
        }
        if (Capacity > Limit) {
            BZ2_bzDecompressEnd(&S);
            throw EImageError("picture stream decompresses to more than expected");
        }
        // A full buffer is no error yet: a stream that has just filled it may need another call to
        // report its end.
        uint64_t Bigger = Capacity + Step;
        if (Bigger > Limit + 1) Bigger = Limit + 1;
        std::unique_ptr<unsigned char[]> Grown(new unsigned char[Bigger]);
        std::memcpy(Grown.get(), Out.get(), Done);
        Out = std::move(Grown);
        Capacity = Bigger;
    }
    BZ2_bzDecompressEnd(&S);
    OutSize = Done;
    return Out;
}

void DecodePicture(TXif& View, const unsigned char* Data, int32_t Size, TByteOrder Order) {
    // Widened before multiplying, so the product is not cut to 32 bits. Rows carry no padding.
    const uint64_t Expected = uint64_t(View.Width) * View.Height * 3;
    uint64_t Got = 0;
    std::unique_ptr<unsigned char[]> Buffer = Bunzip(Data, Size, Expected, Got);
    if (Got != Expected)
        throw EImageError("picture stream holds " + std::to_string(Got) + " bytes, expected " +
                          std::to_string(Expected));
    const unsigned char* P = Buffer.get();
    for (uint32_t y = 0; y < View.Height; ++y)
        for (uint32_t x = 0; x < View.Width; ++x, P += 3) {
            TCell First = P[0], Second = P[1], Third = P[2];
            // Stored bytes 10 20 30 (hex) become 0x302010 for boBlueGreenRed and 0x102030
            // otherwise.
            TCell Value = Order == boBlueGreenRed ? (First | Second << 8 | Third << 16)
                                                  : (Third | Second << 8 | First << 16);
            View.SetCell(int32_t(x), int32_t(y), Value);
        }
}

void EmbedStartup() {
    // MessageSurface is set last, so once it is non-null all the pictures are built.
    if (MessageSurface != nullptr) return;
    // Paired by index with the start of EmbeddedPictures, whose last entry is left for
    // MessageSurface; reorder both together.
    TXif** Targets[] = {&PrevCornerImage, &NextCornerImage, &CloseImage,  &MinimiseImage,
                        &InfoImage,       &PrintImage,      &RotateImage, &BackImage};
    for (int i = 0; i < EmbeddedPictureCount - 1; ++i) {
        const TEmbeddedPicture& E = EmbeddedPictures[i];
        auto View = std::make_unique<TXif>(E.Width, E.Height, false);
        DecodePicture(*View, E.Data, E.Size, E.Order);
        *Targets[i] = View.release(); // process-wide, never freed
    }
    const TEmbeddedPicture& M = EmbeddedPictures[EmbeddedPictureCount - 1];
    auto Canvas = std::make_unique<TSurface>(M.Width, M.Height);
    DecodePicture(*Canvas, M.Data, M.Size, M.Order);
    MessageSurface = Canvas.release();
}

namespace {
// The module's initialisation: the pictures are there from program start-up
// on, before any window exists. The stored streams are constant data, ready
// before any code runs.
[[maybe_unused]] const bool PicturesBuilt = (EmbedStartup(), true);
} // namespace
