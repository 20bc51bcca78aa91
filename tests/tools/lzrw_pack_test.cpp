// The LZRW1-KH packer against the reader's unpacker: every input comes back
// byte for byte, in a chunk that fits the reader's buffers, in the form that
// suits it.
#include "tools/duoleaf-pack/lzrw_pack.h"

#include "duoleaf/archive/LZRW1KH.h"

#include <gtest/gtest.h>

#include "tests/support/case_names.h"

#include <random>
#include <string>
#include <vector>

namespace {

// Packs varied inputs and restores them with the reader's LzrwDecompress, so packer and unpacker
// are checked against each other. Random, Prose and FarRepeats make the data from fixed seeds,
// which keeps the size limits in kPacks repeatable. Each row passes through LzrwPackChunk, the
// form and size checks, and Unpack. Two further tests cover the packed form of random data and an
// oversized piece.
std::string Random(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(g());
    return s;
}

std::string Prose(size_t n) {
    const std::string words[] = {"the ",     "lantern ", "keeper ", "climbed ", "a ",
                                 "hundred ", "steps ",   "<p>",     "</p>\r\n", "of ",
                                 "tower ",   "and ",     "lit ",    "light. "};
    std::mt19937 g(7);
    std::string s;
    // 14 is the number of entries in words; the two must change together. The last word may
    // overshoot n, so the text is cut afterwards.
    while (s.size() < n)
        s += words[g() % 14];
    s.resize(n);
    return s;
}

// 2000 bytes repeated exactly 4095 bytes back, the farthest a reference
// reaches.
std::string FarRepeats() {
    std::string block = Random(2000, 9);
    // The second copy starts 2000 + 2095 = 4095 bytes after the first. Of 6095 bytes, the table
    // allows 5200, which random data reaches only if the repeat is found.
    return block + Random(2095, 10) + block;
}

std::string Unpack(const std::vector<uint8_t>& chunk) {
    std::vector<uint8_t> src(chunk), dst(LzrwBufferSize);
    bool ok = false;
    const uint16_t n =
        LzrwDecompress(src.data(), dst.data(), static_cast<uint16_t>(src.size()), ok);
    // ok starts out false, so this passes only when the unpacker itself reports success.
    EXPECT_TRUE(ok);
    return std::string(dst.begin(), dst.begin() + n);
}

enum TForm { fPacked, fCopied };

struct TPackCase {
    const char* what;
    std::string data;
    TForm form;
    size_t maxSize; // the chunk is at most this long
    // Listings and failures show the description, not the bytes.
    friend void PrintTo(const TPackCase& c, std::ostream* os) { *os << c.what; }
};

class LzrwPack : public testing::TestWithParam<TPackCase> {};

TEST_P(LzrwPack, RoundTripsInTheExpectedForm) {
    const TPackCase& c = GetParam();
    const auto* data = reinterpret_cast<const uint8_t*>(c.data.data());
    const std::vector<uint8_t> chunk = LzrwPackChunk(data, static_cast<int32_t>(c.data.size()));
    // Even an empty piece gives a chunk of one byte, and chunk[0] is read below.
    ASSERT_FALSE(chunk.empty());
    EXPECT_LE(chunk.size(), static_cast<size_t>(LzrwBufferSize)) << c.what;
    EXPECT_LE(chunk.size(), c.maxSize) << c.what;
    // A first byte of 0x80 marks a piece stored as it is; any other value counts as packed.
    EXPECT_EQ(chunk[0] == 0x80 ? fCopied : fPacked, c.form) << c.what;
    EXPECT_EQ(Unpack(chunk), c.data) << c.what;
}

// Copying costs one byte more than the data, hence 2 for "x" and 4 for "aaa". Runs of 19 and of
// 4111 bytes share the limit of 7, while 4200 needs a second item.
const TPackCase kPacks[] = {
    {"empty piece", "", fCopied, 1},
    {"one byte", "x", fCopied, 2},
    {"three equal bytes", "aaa", fCopied, 4},
    {"run of 19: a run item", std::string(19, 'r'), fPacked, 7},
    {"run of 4111: one run item", std::string(4111, 'r'), fPacked, 7},
    {"run of 4200: two items", std::string(4200, 'r'), fPacked, 12},
    {"a full piece of one byte", std::string(LzrwPieceSize, 0), fPacked, 64},
    {"sixteen then seventeen items", "abcdefghijklmnopabcabcabcabc", fPacked, 28},
    {"prose, a full piece", Prose(LzrwPieceSize), fPacked, LzrwPieceSize / 2},
    {"prose, an odd length", Prose(10007), fPacked, 6000},
    {"repeats up to 4095 bytes back", FarRepeats(), fPacked, 5200},
    {"random bytes, a full piece", Random(LzrwPieceSize, 1), fCopied, LzrwPieceSize + 1},
    {"random bytes with runs", Random(3000, 2) + std::string(5000, 'z') + Random(3000, 3), fPacked,
     6900},
};

INSTANTIATE_TEST_SUITE_P(Table, LzrwPack, testing::ValuesIn(kPacks), CaseNameOf<TPackCase>);

TEST(LzrwPack, ThePackedFormOfRandomBytesStillUnpacks) {
    // Literal items only, across many control words.
    const std::string data = Random(20000, 4);
    // Called directly because LzrwPackChunk may choose to copy random bytes, and the literals
    // would then go untested.
    const std::vector<uint8_t> packed = LzrwPackedForm(
        reinterpret_cast<const uint8_t*>(data.data()), static_cast<int32_t>(data.size()));
    // With 0x80 in front, the unpacker would take the chunk for a copied one.
    ASSERT_NE(packed[0], 0x80);
    ASSERT_LE(packed.size(), static_cast<size_t>(LzrwBufferSize));
    EXPECT_EQ(Unpack(packed), data);
}

TEST(LzrwPack, RefusesAPieceLongerThanAChunk) {
    // One byte over the limit. The zeros would pack very small, so the refusal goes by the input's
    // length, not the chunk's.
    std::vector<uint8_t> data(LzrwPieceSize + 1);
    EXPECT_THROW(LzrwPackChunk(data.data(), static_cast<int32_t>(data.size())),
                 std::invalid_argument);
}

} // namespace
