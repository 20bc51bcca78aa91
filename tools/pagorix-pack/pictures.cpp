// Picture decoding, resampling and PNG output.
#include "tools/pagorix-pack/pictures.h"

#include <png.h>
// jpeglib.h needs size_t and FILE first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <fstream>
#include <iterator>

#include "tools/pagorix-pack/fonts.h"

namespace {

// Turns PNG or JPEG bytes into opaque RGB cells, changes their size and writes them back out as
// PNG. DecodePicture picks the decoder by the leading bytes; LoadPicture reads the file and puts
// its path in front of decoding errors. PNG pixels pass through Over, which mixes each channel
// with the paper and rounds to nearest: black over white at alpha 128 gives 32512 / 255, so 127.
// Resample runs the horizontal Pass twice and turns the picture with Transpose between, so one
// filter serves both directions. Failures leave as ETypesetError.
uint32_t Over(uint32_t R, uint32_t G, uint32_t B, uint32_t A, uint32_t Paper) {
    auto Mix = [A](uint32_t S, uint32_t D) { return (S * A + D * (255 - A) + 127) / 255; };
    return Mix(R, Paper >> 16 & 0xFF) << 16 | Mix(G, Paper >> 8 & 0xFF) << 8 | Mix(B, Paper & 0xFF);
}

TPicture DecodePng(const std::vector<uint8_t>& Bytes, uint32_t Paper) {
    png_image Image{};
    Image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&Image, Bytes.data(), Bytes.size()))
        throw ETypesetError(std::string("not a readable PNG picture (") + Image.message + ")");
    Image.format = PNG_FORMAT_RGBA;
    // Checked before the buffer is allocated, with a 64-bit product that cannot wrap. 16384 x
    // 16384 is exactly the limit and still passes, at 1 GiB of RGBA. The read has begun by now, so
    // Image must be freed before the throw.
    if (uint64_t(Image.width) * Image.height > (uint64_t(1) << 28)) {
        png_image_free(&Image);
        throw ETypesetError("the PNG picture is too large");
    }
    std::vector<uint8_t> Px(PNG_IMAGE_SIZE(Image));
    if (!png_image_finish_read(&Image, nullptr, Px.data(), 0, nullptr)) {
        const std::string M = Image.message;
        png_image_free(&Image);
        throw ETypesetError("the PNG picture is damaged (" + M + ")");
    }
    TPicture P;
    P.Width = int32_t(Image.width);
    P.Height = int32_t(Image.height);
    P.Cells.resize(size_t(P.Width) * size_t(P.Height));
    for (size_t I = 0; I < P.Cells.size(); ++I)
        P.Cells[I] = Over(Px[4 * I], Px[4 * I + 1], Px[4 * I + 2], Px[4 * I + 3], Paper);
    return P;
}

// Mgr must stay the first member: libjpeg keeps a pointer to it, and OnJpegError casts that
// pointer back to the whole struct.
struct TJpegError {
    jpeg_error_mgr Mgr;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect error_exit to return. The message is formatted while the decompressor
// still exists, then control jumps to the setjmp in DecodeJpeg, which turns it into an exception.
void OnJpegError(j_common_ptr C) {
    auto* E = reinterpret_cast<TJpegError*>(C->err);
    C->err->format_message(C, E->Message);
    std::longjmp(E->Jump, 1);
}

TPicture DecodeJpeg(const std::vector<uint8_t>& Bytes) {
    jpeg_decompress_struct J{};
    TJpegError Err{};
    J.err = jpeg_std_error(&Err.Mgr);
    Err.Mgr.error_exit = OnJpegError;
    // Silences libjpeg's warnings, which would otherwise go to stderr. They do not stop the
    // decoding.
    Err.Mgr.output_message = [](j_common_ptr) {};
    TPicture P;
    std::vector<uint8_t> Row;
    // Gives 0 when first called and 1 when OnJpegError jumps back, so it has to come before the
    // first libjpeg call that can fail.
    if (setjmp(Err.Jump)) {
        jpeg_destroy_decompress(&J);
        throw ETypesetError(std::string("the JPEG picture is damaged (") + Err.Message + ")");
    }
    jpeg_create_decompress(&J);
    jpeg_mem_src(&J, Bytes.data(), static_cast<unsigned long>(Bytes.size()));
    jpeg_read_header(&J, TRUE);
    // Goes after the header, whose reading sets a default here, and before the start, which acts
    // on it. Row's three bytes a pixel depend on it.
    J.out_color_space = JCS_RGB;
    jpeg_start_decompress(&J);
    if (uint64_t(J.output_width) * J.output_height > (uint64_t(1) << 28)) {
        jpeg_destroy_decompress(&J);
        throw ETypesetError("the JPEG picture is too large");
    }
    P.Width = int32_t(J.output_width);
    P.Height = int32_t(J.output_height);
    P.Cells.resize(size_t(P.Width) * size_t(P.Height));
    Row.resize(size_t(J.output_width) * 3);
    while (J.output_scanline < J.output_height) {
        JSAMPROW R = Row.data();
        // Taken before the read, because jpeg_read_scanlines advances output_scanline; that
        // advance also ends the loop.
        const size_t Y = J.output_scanline;
        jpeg_read_scanlines(&J, &R, 1);
        for (size_t X = 0; X < size_t(P.Width); ++X)
            P.Cells[Y * size_t(P.Width) + X] =
                uint32_t(Row[3 * X]) << 16 | uint32_t(Row[3 * X + 1]) << 8 | Row[3 * X + 2];
    }
    jpeg_finish_decompress(&J);
    jpeg_destroy_decompress(&J);
    return P;
}

// The sinc curve windowed to three lobes: 1 at the centre (where the formula would be 0 / 0), 0
// from a distance of 3 on. It dips below zero between, about -0.135 at 1.5, so filtered values can
// leave 0 to 255.
double Lanczos(double X) {
    X = std::fabs(X);
    if (X < 1e-9) return 1;
    if (X >= 3) return 0;
    const double Pi = 3.14159265358979323846;
    return 3 * std::sin(Pi * X) * std::sin(Pi * X / 3) / (Pi * Pi * X * X);
}

// One pass along rows: Src (SW x H, three values a pixel) to DW x H. The
// weights of each output column are worked out once; rows are walked in
// memory order.
std::vector<float> Pass(const std::vector<float>& Src, int32_t SW, int32_t H, int32_t DW) {
    struct TTaps {
        int32_t From = 0;
        std::vector<float> Weights;
    };
    std::vector<TTaps> Columns;
    Columns.resize(size_t(DW));
    const double Scale = double(SW) / DW;
    // Shrinking stretches the filter, enlarging keeps its radius at 3. From 400 columns to 100,
    // Scale is 4 and Support 12, so about 24 source columns feed each output column.
    const double Widen = std::max(1.0, Scale);
    const double Support = 3 * Widen;
    for (int32_t X = 0; X < DW; ++X) {
        // Pixel centres lie at halves. Going from 4 columns to 2, output column 0 is centred at
        // 1.0, midway between source columns 0 and 1.
        const double Centre = (X + 0.5) * Scale;
        const int32_t From = std::max(0, int32_t(std::floor(Centre - Support)));
        const int32_t To = std::min(SW - 1, int32_t(std::ceil(Centre + Support)));
        TTaps& T = Columns[size_t(X)];
        T.From = From;
        double Sum = 0;
        for (int32_t S = From; S <= To; ++S) {
            const double V = Lanczos((S + 0.5 - Centre) / Widen);
            T.Weights.push_back(float(V));
            Sum += V;
        }
        // Makes the weights add up to 1, so a flat colour stays flat, also at the edges, where
        // From and To cut off part of the filter.
        if (Sum != 0)
            for (float& W : T.Weights)
                W = float(W / Sum);
    }
    std::vector<float> Out(size_t(DW) * size_t(H) * 3);
    for (int32_t Y = 0; Y < H; ++Y) {
        const float* Row = Src.data() + size_t(Y) * size_t(SW) * 3;
        float* To = Out.data() + size_t(Y) * size_t(DW) * 3;
        for (int32_t X = 0; X < DW; ++X) {
            const TTaps& T = Columns[size_t(X)];
            const float* P = Row + size_t(T.From) * 3;
            float R = 0, G = 0, B = 0;
            for (float W : T.Weights) {
                R += W * P[0];
                G += W * P[1];
                B += W * P[2];
                P += 3;
            }
            To[3 * size_t(X)] = R;
            To[3 * size_t(X) + 1] = G;
            To[3 * size_t(X) + 2] = B;
        }
    }
    return Out;
}

std::vector<float> Transpose(const std::vector<float>& Src, int32_t W, int32_t H) {
    std::vector<float> Out(Src.size());
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            for (int C = 0; C < 3; ++C)
                Out[(size_t(X) * size_t(H) + size_t(Y)) * 3 + size_t(C)] =
                    Src[(size_t(Y) * size_t(W) + size_t(X)) * 3 + size_t(C)];
    return Out;
}

} // namespace

TPicture DecodePicture(const std::vector<uint8_t>& Bytes, uint32_t Paper) {
    static const uint8_t PngSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (Bytes.size() >= 8 && std::equal(PngSig, PngSig + 8, Bytes.begin()))
        return DecodePng(Bytes, Paper);
    if (Bytes.size() >= 3 && Bytes[0] == 0xFF && Bytes[1] == 0xD8 && Bytes[2] == 0xFF)
        return DecodeJpeg(Bytes);
    throw ETypesetError("not a PNG or JPEG picture");
}

TPicture LoadPicture(const std::string& Path, uint32_t Paper) {
    std::ifstream In(Path, std::ios::binary);
    if (!In) throw ETypesetError("cannot read the picture \"" + Path + "\"");
    std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)),
                               std::istreambuf_iterator<char>());
    try {
        return DecodePicture(Bytes, Paper);
    } catch (const ETypesetError& E) {
        throw ETypesetError("\"" + Path + "\": " + E.what());
    }
}

TPicture Resample(const TPicture& P, int32_t Width, int32_t Height) {
    // Pass divides by the target size, so zero and negative sizes become 1 first.
    Width = std::max(Width, 1);
    Height = std::max(Height, 1);
    if (P.Width == Width && P.Height == Height) return P;
    // An empty source has no columns to weigh; the result is plain white.
    if (P.Width == 0 || P.Height == 0) {
        TPicture E;
        E.Width = Width;
        E.Height = Height;
        E.Cells.assign(size_t(Width) * size_t(Height), 0xFFFFFF);
        return E;
    }
    std::vector<float> Planes(P.Cells.size() * 3);
    for (size_t I = 0; I < P.Cells.size(); ++I) {
        Planes[3 * I] = float(P.Cells[I] >> 16 & 0xFF);
        Planes[3 * I + 1] = float(P.Cells[I] >> 8 & 0xFF);
        Planes[3 * I + 2] = float(P.Cells[I] & 0xFF);
    }
    auto Rows = Pass(Planes, P.Width, P.Height, Width);                          // Width x P.Height
    // For 600 x 800 to 300 x 400, Rows is 300 x 800; turned, it is 800 x 300, and this pass makes
    // it 400 x 300. The last Transpose gives 300 x 400.
    auto Cols = Pass(Transpose(Rows, Width, P.Height), P.Height, Width, Height); // Height x Width
    auto Done = Transpose(Cols, Height, Width);
    TPicture Out;
    Out.Width = Width;
    Out.Height = Height;
    Out.Cells.resize(size_t(Width) * size_t(Height));
    for (size_t I = 0; I < Out.Cells.size(); ++I) {
        // Clamping has to come before the shifts: a green of 260 would otherwise set the lowest
        // bit of red.
        auto C = [&](int K) {
            return uint32_t(std::clamp(std::lround(Done[3 * I + size_t(K)]), 0L, 255L));
        };
        Out.Cells[I] = C(0) << 16 | C(1) << 8 | C(2);
    }
    return Out;
}

std::vector<uint8_t> EncodePng(const TPicture& P) {
    std::vector<uint8_t> Rgb(size_t(P.Width) * size_t(P.Height) * 3);
    for (size_t I = 0; I < P.Cells.size(); ++I) {
        Rgb[3 * I] = uint8_t(P.Cells[I] >> 16);
        Rgb[3 * I + 1] = uint8_t(P.Cells[I] >> 8);
        Rgb[3 * I + 2] = uint8_t(P.Cells[I]);
    }
    png_image Image{};
    Image.version = PNG_IMAGE_VERSION;
    Image.width = png_uint_32(P.Width);
    Image.height = png_uint_32(P.Height);
    Image.format = PNG_FORMAT_RGB;
    png_alloc_size_t Size = 0;
    // With no buffer the call only works out Size; the second call writes the bytes and sets Size
    // to what it used, to which Out is then trimmed.
    if (!png_image_write_to_memory(&Image, nullptr, &Size, 0, Rgb.data(), 0, nullptr))
        throw ETypesetError(std::string("PNG writing failed (") + Image.message + ")");
    std::vector<uint8_t> Out(Size);
    if (!png_image_write_to_memory(&Image, Out.data(), &Size, 0, Rgb.data(), 0, nullptr))
        throw ETypesetError(std::string("PNG writing failed (") + Image.message + ")");
    Out.resize(Size);
    return Out;
}
