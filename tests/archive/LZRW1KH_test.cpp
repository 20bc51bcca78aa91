// LzrwDecompress on hand-laid chunks: every item form, control words,
// and the malformed chunks it must refuse. Buffers have their exact sizes,
// so a read or write past them shows under the address sanitizer.
#include "duoleaf/archive/LZRW1KH.h"

#include <gtest/gtest.h>

#include "tests/support/case_names.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(std::initializer_list<int> v) {
    Bytes r;
    for (int x : v)
        r.push_back(static_cast<uint8_t>(x));
    return r;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Sixteen literals "abcdefghijklmnop" under one all-literal control word.
Bytes SixteenLiterals() {
    return B({0x00, 0x00, 0x00}) + Text("abcdefghijklmnop");
}

// Unpacks into an exact-size buffer; returns the output, or "FAIL:<count>".
std::string Unpack(const Bytes& chunk) {
    Bytes src(chunk); // exactly chunk.size() bytes on the heap
    std::vector<uint8_t> dst(LzrwBufferSize);
    bool ok = true;
    const uint16_t n =
        LzrwDecompress(src.data(), dst.data(), static_cast<uint16_t>(src.size()), ok);
    // The form without a verdict writes the same bytes and returns the same count.
    std::vector<uint8_t> plain(LzrwBufferSize);
    EXPECT_EQ(LzrwDecompress(src.data(), plain.data(), static_cast<uint16_t>(src.size())), n);
    EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + n, plain.begin()));
    if (!ok) return "FAIL:" + std::to_string(n);
    return std::string(dst.begin(), dst.begin() + n);
}

struct TChunkCase {
    const char* what;
    Bytes chunk;
    std::string expected;
    // Listings and failures show the description, not the bytes.
    friend void PrintTo(const TChunkCase& c, std::ostream* os) { *os << c.what; }
};

class LzrwChunk : public testing::TestWithParam<TChunkCase> {};

TEST_P(LzrwChunk, Unpacks) {
    EXPECT_EQ(Unpack(GetParam().chunk), GetParam().expected) << GetParam().what;
}

// 7 runs of 4111 bytes: 28777 bytes, 4006 short of the buffer.
Bytes SevenLongRuns() {
    Bytes c = B({0x00, 0xFF, 0x00}); // control word: 8 set bits
    for (int i = 0; i < 7; ++i)
        c = c + B({0x00, 0x0F, 0xFF, 'q'});
    return c;
}

const TChunkCase kChunks[] = {
    {"copied chunk", B({0x80}) + Text("as is"), "as is"},
    {"copied chunk of one byte", B({0x80}), ""},
    {"copied chunk keeps a leading 80h", B({0x80, 0x80, 0x00}), std::string("\x80\0", 2)},
    {"packed chunk without items", B({0x00, 0x00, 0x00}), ""},
    {"literals", B({0x11, 0x00, 0x00}) + Text("abc"), "abc"},
    {"offset 1, length field 15: the previous byte 18 more times",
     B({0x00, 0x40, 0x00, 'x', 0x00, 0x1F}), std::string(19, 'x')},
    {"overlapping reference repeats the last offset bytes",
     B({0x00, 0x20, 0x00, 'a', 'b', 0x00, 0x22}), "abababa"},
    {"reference from further back", B({0x00, 0x08, 0x00}) + Text("wxyz") + B({0x00, 0x40}),
     "wxyzwxy"},
    {"run with b1 = 0, b2 = 0: 16 bytes", B({0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 'r'}),
     std::string(16, 'r')},
    {"run with b1 = 15, b2 = 255: 4111 bytes", B({0x00, 0x80, 0x00, 0x00, 0x0F, 0xFF, 'z'}),
     std::string(4111, 'z')},
    {"literal then run", B({0x00, 0x40, 0x00, 'a', 0x00, 0x00, 0x04, 'b'}),
     std::string("a") + std::string(20, 'b')},
    {"unused control bits after the last item are ignored", B({0x00, 0x0F, 0xFF}) + Text("abc"),
     "abc"},
    {"the 17th item follows a new control word", SixteenLiterals() + B({0x80, 0x00, 0x01, 0x00}),
     "abcdefghijklmnopabc"},
    {"exactly 16 items need no further control word", SixteenLiterals(), "abcdefghijklmnop"},
    {"output filling the buffer exactly", SevenLongRuns() + B({0x00, 0x0F, 0x96, 'q'}),
     std::string(LzrwBufferSize, 'q')},
    // Malformed chunks: the count is what was written before the fault.
    {"empty chunk", B({}), "FAIL:0"},
    {"packed chunk cut inside its first control word", B({0x00, 0x00}), "FAIL:0"},
    {"packed chunk of the flag byte only", B({0x00}), "FAIL:0"},
    {"reference before the start of the output", B({0x00, 0x80, 0x00, 0x00, 0x10}), "FAIL:0"},
    {"reference one byte too far back", B({0x00, 0x40, 0x00, 'a', 0x00, 0x20}), "FAIL:1"},
    {"reference cut off", B({0x00, 0x40, 0x00, 'a', 0x00}), "FAIL:1"},
    {"run cut off", B({0x00, 0x80, 0x00, 0x00, 0x00, 0x05}), "FAIL:0"},
    {"run past the buffer", SevenLongRuns() + B({0x00, 0x0F, 0x97, 'q'}), "FAIL:28777"},
    {"literal past the buffer", SevenLongRuns() + B({0x00, 0x0F, 0x96, 'q', 'x'}), "FAIL:32783"},
    {"control word cut off", SixteenLiterals() + B({0x80}), "FAIL:16"},
    {"control word with no item after it", SixteenLiterals() + B({0x00, 0x00}), "FAIL:16"},
};

INSTANTIATE_TEST_SUITE_P(Table, LzrwChunk, testing::ValuesIn(kChunks), CaseNameOf<TChunkCase>);

TEST(LzrwDecompress, RefusesAChunkLongerThanItsBuffer) {
    Bytes src(LzrwBufferSize + 1, 0x80);
    std::vector<uint8_t> dst(LzrwBufferSize);
    bool ok = true;
    EXPECT_EQ(LzrwDecompress(src.data(), dst.data(), static_cast<uint16_t>(src.size()), ok), 0);
    EXPECT_FALSE(ok);
    src.resize(LzrwBufferSize);
    EXPECT_EQ(LzrwDecompress(src.data(), dst.data(), static_cast<uint16_t>(src.size()), ok),
              LzrwBufferSize - 1);
    EXPECT_TRUE(ok);
}

} // namespace
