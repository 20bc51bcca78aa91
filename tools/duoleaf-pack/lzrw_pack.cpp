// lzrw_pack: packer side of the chunk format described in
// duoleaf/archive/LZRW1KH.h.
#include "tools/duoleaf-pack/lzrw_pack.h"

#include <stdexcept>

namespace {

// A reference has two bytes: 12 bits for the offset and 4 for length - 3, so length 18 is stored
// as 15.
constexpr int32_t kMaxOffset = 4095;
constexpr int32_t kMaxMatch = 18;
constexpr int32_t kMinRun = 19; // shorter runs pack better as a literal plus a reference
// A run stores length - 16 in 12 bits: 4111 - 16 = 4095.
constexpr int32_t kMaxRun = 4111;

// Writes items in groups of up to 16, each group behind a two-byte control word that is reserved
// first and filled in once its bits are known.
class TItemWriter {
  public:
    explicit TItemWriter(std::vector<uint8_t>& out) : out_(out) {
        out_.push_back(0x00); // flag byte: anything but 80h means packed
        control_ = out_.size();
        out_.push_back(0);
        out_.push_back(0);
    }
    void Literal(uint8_t b) {
        Announce(false);
        out_.push_back(b);
    }
    // Offset 300, length 10 becomes 12h C7h: 300 is 12Ch, and 10 - 3 = 7.
    void Reference(int32_t offset, int32_t length) {
        Announce(true);
        out_.push_back(static_cast<uint8_t>(offset >> 4));
        out_.push_back(static_cast<uint8_t>(((offset & 15) << 4) | (length - 3)));
    }
    // A run of 1000 stores 984 = 3D8h as 00 03 D8 and the byte. Read as a reference that is offset
    // 0, which no real match has.
    void Run(uint8_t b, int32_t length) {
        Announce(true);
        const int32_t field = length - 16;
        out_.push_back(0);
        out_.push_back(static_cast<uint8_t>(field >> 8));
        out_.push_back(static_cast<uint8_t>(field & 255));
        out_.push_back(b);
    }
    void Finish() { Flush(); }

  private:
    // A new control word goes into the stream only directly before the
    // item it announces.
    void Announce(bool bit) {
        if (used_ == 16) {
            Flush();
            control_ = out_.size();
            out_.push_back(0);
            out_.push_back(0);
            word_ = 0;
            used_ = 0;
        }
        // The first item owns the top bit; a reference in third place sets 2000h.
        if (bit) word_ |= 0x8000u >> used_;
        ++used_;
    }
    void Flush() {
        out_[control_] = static_cast<uint8_t>(word_ >> 8);
        out_[control_ + 1] = static_cast<uint8_t>(word_ & 255);
    }

    std::vector<uint8_t>& out_;
    size_t control_ = 0;
    uint32_t word_ = 0;
    int used_ = 0;
};

uint32_t Hash3(const uint8_t* p) {
    // The shift leaves the top 12 bits of the product, an index from 0 to 4095.
    return ((uint32_t(p[0]) << 8) ^ (uint32_t(p[1]) << 4) ^ p[2]) * 2654435761u >> 20;
}

} // namespace

std::vector<uint8_t> LzrwPackedForm(const uint8_t* data, int32_t n) {
    if (n < 0 || n > LzrwPieceSize) throw std::invalid_argument("piece too long for one chunk");
    std::vector<uint8_t> out;
    // Room for the worst case, all literals: n bytes, two control bytes per 16 items and the flag.
    out.reserve(static_cast<size_t>(n) + n / 8 + 8);
    TItemWriter items(out);
    std::vector<int32_t> table(4096, -1);
    int32_t i = 0;
    while (i < n) {
        int32_t run = 1;
        while (i + run < n && run < kMaxRun && data[i + run] == data[i])
            ++run;
        if (run >= kMinRun) {
            items.Run(data[i], run);
            i += run;
            continue;
        }
        int32_t best = 0, bestOffset = 0;
        // Hash3 reads three bytes, so nearer the end no match is looked for.
        if (n - i >= 3) {
            const uint32_t h = Hash3(data + i);
            const int32_t candidate = table[h];
            table[h] = i;
            if (candidate >= 0 && i - candidate <= kMaxOffset) {
                const int32_t limit = n - i < kMaxMatch ? n - i : kMaxMatch;
                int32_t len = 0;
                // Different prefixes can share a slot, so the bytes decide. A match may run past
                // i: "abcabcabc" gives offset 3, length 6.
                while (len < limit && data[candidate + len] == data[i + len])
                    ++len;
                if (len >= 3) {
                    best = len;
                    bestOffset = i - candidate;
                }
            }
        }
        if (best >= 3) {
            items.Reference(bestOffset, best);
            // Positions inside the match are entered too, so later data can refer to them.
            for (int32_t k = 1; k < best && i + k + 3 <= n; ++k)
                table[Hash3(data + i + k)] = i + k;
            i += best;
        } else {
            items.Literal(data[i]);
            ++i;
        }
    }
    items.Finish();
    return out;
}

std::vector<uint8_t> LzrwPackChunk(const uint8_t* data, int32_t n) {
    std::vector<uint8_t> packed = LzrwPackedForm(data, n);
    // A tie goes to the copied form. Empty input packs to 3 bytes and so becomes the lone flag
    // 80h.
    if (packed.size() < static_cast<size_t>(n) + 1) return packed;
    std::vector<uint8_t> copied;
    copied.reserve(static_cast<size_t>(n) + 1);
    copied.push_back(0x80);
    copied.insert(copied.end(), data, data + n);
    return copied;
}
