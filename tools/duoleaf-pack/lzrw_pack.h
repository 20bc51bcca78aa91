// lzrw_pack: the LZRW1-KH packer for "ECS" archive members.
//
// Greedy LZ77 over one piece with a 4096-entry hash of 3-byte prefixes:
// runs of 19 or more equal bytes become run items, matches of 3 to 18
// bytes within 4095 bytes become back-references, the rest literals. A
// piece that does not shrink is written as a copied chunk instead.
#pragma once

#include <cstdint>
#include <vector>

// Input bytes per chunk: the copied form (one flag byte more) still fits
// the reader's 32783-byte chunk buffer.
constexpr int32_t LzrwPieceSize = 32768;

// Packs data[0..n-1] (n at most LzrwPieceSize) into one chunk: the packed
// form when it is shorter than the copied form, the copied form otherwise.
std::vector<uint8_t> LzrwPackChunk(const uint8_t* data, int32_t n);

// The packed form only, whatever its length (tests use it to reach items
// the copied form would hide). n at most LzrwPieceSize.
std::vector<uint8_t> LzrwPackedForm(const uint8_t* data, int32_t n);
