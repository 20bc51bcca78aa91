// Pictures for the book: PNG (libpng) and JPEG (libjpeg-turbo) decoding,
// transparency laid over the paper colour, resampling with a Lanczos-3
// filter (widened by the reduction, so shrinking averages every source
// pixel instead of skipping some), and PNG writing for render.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TPicture {
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Cells; // 0x00RRGGBB, top row first
};

// Decodes a PNG or JPEG file's bytes (told apart by their signatures),
// transparency over Paper. Throws ETypesetError with the decoder's reason.
TPicture DecodePicture(const std::vector<uint8_t>& Bytes, uint32_t Paper);
// Reads and decodes Path; messages name it.
TPicture LoadPicture(const std::string& Path, uint32_t Paper);
// Picture resampled to Width x Height (at least 1 x 1).
TPicture Resample(const TPicture& P, int32_t Width, int32_t Height);
// PNG bytes of P.
std::vector<uint8_t> EncodePng(const TPicture& P);
