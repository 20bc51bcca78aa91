/*
 * Checks that case conversion and comparison affect only the letters A to Z, leaving bytes above
 * 127 alone, and that integers are stored and loaded low byte first.
 */
#include "base/ascii.h"
#include "base/littleendian.h"

#include <gtest/gtest.h>

namespace {

TEST(Ascii, OnlyLettersAToZChangeCase) {
    EXPECT_EQ(LowerCaseAscii("Page-10.HTM"), "page-10.htm");
    EXPECT_EQ(UpperCaseAscii("page-10.htm"), "PAGE-10.HTM");
    // Windows-1252 letters (\xC9 is E acute) and the bytes around A-Z stay.
    EXPECT_EQ(LowerCaseAscii("\xC9@[`{"), "\xC9@[`{");
    EXPECT_EQ(UpperCaseAscii("\xE9@[`{"), "\xE9@[`{");
    EXPECT_TRUE(SameTextAscii("Book.REA", "book.rea"));
    EXPECT_FALSE(SameTextAscii("\xC9", "\xE9"));
    EXPECT_FALSE(SameTextAscii("abc", "abcd"));
    EXPECT_TRUE(StartsWithTextAscii("HTTP://x", "http:"));
    // The text is shorter than the prefix, which must count as no match.
    EXPECT_FALSE(StartsWithTextAscii("htt", "http:"));
}

TEST(LittleEndian, ReadsAndWritesLowByteFirst) {
    const uint8_t b[] = {0x78, 0x56, 0x34, 0x12, 0xFF};
    EXPECT_EQ(GetLE16(b), 0x5678);
    EXPECT_EQ(GetLE24(b), 0x345678u);
    EXPECT_EQ(GetLE32(b), 0x12345678u);
    // Takes 56 34 12 FF from an odd offset; the last byte is the highest, so the result is
    // negative.
    EXPECT_EQ(GetLEInt32(b + 1), int32_t(0xFF123456u));
    uint8_t out[4];
    PutLE32(out, 0xA1B2C3D4u);
    EXPECT_EQ(out[0], 0xD4);
    EXPECT_EQ(out[3], 0xA1);
    PutLE16(out, 0x0102);
    EXPECT_EQ(GetLE16(out), 0x0102);
}

} // namespace
