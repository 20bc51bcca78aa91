// Names for the cases of parameterised suites, made from their
// descriptions, so that a test is named by what it checks and not by a
// dump of its parameter's bytes:
//   INSTANTIATE_TEST_SUITE_P(Table, Suite, testing::ValuesIn(kCases),
//                            CaseNameOf<TCase>);
// with a field "what" in TCase.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// The description's words (runs of ASCII letters and digits) with their
// first letters in capitals, joined; "_" stands between two numbers.
// "run with b1 = 15: 4111 bytes" gives "RunWithB1_15_4111Bytes".
inline std::string CaseName(std::string_view description) {
    auto alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string name;
    bool inWord = false;
    for (char c : description) {
        if (!alnum(c)) {
            inWord = false;
            continue;
        }
        if (!inWord) {
            if (digit(c) && !name.empty() && digit(name.back())) name += '_';
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            inWord = true;
        }
        name += c;
    }
    return name.empty() ? "Unnamed" : name;
}

// The name generator of a suite whose cases have a field "what".
template <typename TCase> std::string CaseNameOf(const testing::TestParamInfo<TCase>& info) {
    return CaseName(info.param.what);
}
