#include "base/strtoint.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct TIntCase {
    const char* text;
    std::optional<int32_t> value;
};

TEST(StrToInt, ParsesAsTheRuntimeDoes) {
    const TIntCase cases[] = {
        {"0", 0},
        {"42", 42},
        {"  \t-17", -17},
        {"+5", 5},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$1F", 31},
        {"0x1f", 31},
        {"0XFF", 255},
        {"$FFFFFFFF", -1},
        {"-$80000000", INT32_MIN},
        {"-$FFFFFFFF", 1},
        {"$100000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"12 ", std::nullopt},
        {"1 2", std::nullopt},
        {"12a", std::nullopt},
        {"$G", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInt32(c.text), c.value) << '"' << c.text << '"';
}

TEST(StrToInt, TrimmedAlsoDropsTrailingBlanks) {
    EXPECT_EQ(ParseInt32Trimmed(" 12 \t"), 12);
    EXPECT_EQ(ParseInt32Trimmed("$10  "), 16);
    EXPECT_EQ(ParseInt32Trimmed("  "), std::nullopt);
    EXPECT_EQ(ParseInt32Trimmed("1 2 "), std::nullopt);
}

} // namespace
