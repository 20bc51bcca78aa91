// Cleaning of settings key names.
#include "reader/app/regstuff.h"

#include <gtest/gtest.h>

// Runs SanitiseKeyName over a table of inputs and exact outputs. A run of characters that are not
// kept becomes one space, so the colon and space in "Book: Part 1" leave a single space, and empty
// input gives "Default".
TEST(RegstuffSanitise, Cases) {
    struct Case {
        const char* In;
        const char* Out;
    };
    const Case Cases[] = {
        {"Book: Part 1", "Book Part 1"},
        {"a - b", "a b"},
        {"", "Default"},
        {"Livre d'\xE9t\xE9", "Livre d t "}, // ANSI accented letters and the apostrophe
        {"   ", " "},                        // a run of spaces keeps one
        {" lead", " lead"},
        {"Books\\War, Peace\\2nd ed.", "Books\\War Peace\\2nd ed."},
        {"a/b|c", "a/b|c"},
        {"~!@#$%^&*()_+|/.", "~!@#$%^&*()_+|/."},
        {"tab\there\r\nnew", "tab here new"},
        {"x\x7F\x80\xFFy", "x y"},
        {"-", " "},
        {"AZaz09", "AZaz09"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(SanitiseKeyName(C.In), C.Out) << C.In;
}

TEST(RegstuffSanitise, EmbeddedZeroIsNotKept) {
    // The length 3 is needed: built from the literal alone, the string would end at the zero and
    // hold just "a".
    EXPECT_EQ(SanitiseKeyName(std::string("a\0b", 3)), "a b");
}
