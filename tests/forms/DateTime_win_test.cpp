// The locale's month names and time separator, as Windows formats them.
#include <windows.h>

#include <gtest/gtest.h>

#include "duoleaf/forms/DateTime.h"

// Formats the same moment in all twelve months of 2026 through Windows and through FormatDateTime
// with the system's settings, and expects equal text. At the end it checks that Now gives a
// plausible year and month.
TEST(DateTimeWin, MatchesSystemFormatting) {
    TFormatSettings fs = SystemFormatSettings();
    for (int month = 1; month <= 12; ++month) {
        SYSTEMTIME st{};
        st.wYear = 2026;
        st.wMonth = static_cast<WORD>(month);
        st.wDay = 9;
        st.wHour = 8;
        st.wMinute = 5;
        st.wSecond = 3;
        char want[128];
        // Windows returns 0 on failure, so the assertion stops the test before an unfilled buffer
        // is compared.
        ASSERT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, 0, &st, "d'-'MMMM'-'yyyy", want, sizeof want),
                  0);
        TDateTimeParts t{2026, month, 9, 8, 5, 3};
        EXPECT_EQ(FormatDateTime("d-mmmm-yyyy", t, fs), want) << month;
        ASSERT_GT(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, "HH:mm:ss", want, sizeof want), 0);
        EXPECT_EQ(FormatDateTime("hh:nn:ss", t, fs), want);
    }
    TDateTimeParts now = Now();
    EXPECT_GE(now.Year, 2020);
    EXPECT_GE(now.Month, 1);
    EXPECT_LE(now.Month, 12);
}
