// LZRW1KH: unpacking one chunk of an "ECS" archive member.
//
// A chunk is either copied (first byte 80h, the rest is the data) or packed:
// a flag byte, then 16-bit control words (high byte first) each announcing
// the next 16 items, taken from the top bit down. Bit 0 is a literal byte;
// bit 1 is a back-reference (12-bit offset, 3 to 18 bytes) or, when the
// offset is 0, a run of 16 to 4111 equal bytes. A new control word stands
// directly before the item it announces, so a chunk that ends after a
// multiple of 16 items carries no trailing control word.
//
// The unpacker trusts nothing: every read stays inside the chunk and every
// write inside the 32783-byte output buffer, and a chunk that would need
// anything else is reported as malformed.
#pragma once

#include <cstdint>

// Size of both chunk buffers: no chunk and no unpacked chunk is longer.
constexpr int32_t LzrwBufferSize = 32783;

// Unpacks the chunk Source[0 .. SourceLength-1] into Destination, which must
// hold LzrwBufferSize bytes; Source and Destination must not overlap.
// Returns the number of bytes written to Destination and sets Ok to true.
//
// A malformed chunk (SourceLength 0 or over LzrwBufferSize, a packed chunk
// shorter than its first control word, a back-reference before the start of
// the output, output past LzrwBufferSize bytes, an item or control word cut
// off by the end of the chunk) sets Ok to false; the result is then the
// count written before the fault. Either way only Destination[0 ..
// LzrwBufferSize-1] is written, and its bytes past the result are unspecified.
uint16_t LzrwDecompress(const uint8_t* Source, uint8_t* Destination, uint16_t SourceLength,
                        bool& Ok);

// The same without the verdict, for callers that trust their chunks: a
// malformed chunk yields the count written before the fault.
uint16_t LzrwDecompress(const uint8_t* Source, uint8_t* Destination, uint16_t SourceLength);
