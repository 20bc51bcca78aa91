// Date and time formats.
#include "duoleaf/forms/DateTime.h"

#include <gtest/gtest.h>

// Checks FormatDateTime against a table of expected texts; the dots rows differ only in settings,
// which shows that month names and the time separator come from there.
TEST(DateTime, Formats) {
    TFormatSettings fs = DefaultFormatSettings();
    TFormatSettings dots = fs;
    dots.TimeSeparator = '.';
    dots.LongMonthNames[2] = "M\xE4rz";
    // One-digit parts make padding visible: d gives 5 and dd gives 05. Three d's give 055, that is
    // dd followed by d, not a weekday name.
    TDateTimeParts t{2026, 3, 5, 7, 4, 9};
    struct Case {
        const char* format;
        const TFormatSettings* fs;
        const char* want;
    } cases[] = {
        {"d-mmmm-yyyy", &fs, "5-March-2026"},
        {"d-mmmm-yyyy", &dots, "5-M\xE4rz-2026"},
        {"hh:nn:ss", &fs, "07:04:09"},
        {"hh:nn:ss", &dots, "07.04.09"},
        {"h:n:s", &fs, "7:4:9"},
        {"dd/mm/yy", &fs, "05/03/26"},
        {"mmm d", &fs, "Mar 5"},
        {"\"at\" hh", &fs, "at 07"},
        {"ddd", &fs, "055"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, t, *c.fs), c.want) << c.format;
    EXPECT_EQ(FormatDateTime("d-mmmm-yyyy", {2027, 12, 31, 23, 59, 58}, fs), "31-December-2027");
    EXPECT_EQ(FormatDateTime("hh:nn:ss", {2027, 12, 31, 23, 59, 58}, fs), "23:59:58");
}
