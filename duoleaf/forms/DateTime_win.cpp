// The clock and the user's locale names for DateTime.h.
#include <windows.h>

#include "duoleaf/forms/DateTime.h"

// Reads the local clock and the user's locale into the plain structs that the portable formatter
// takes, with the English defaults behind the locale lookups.
TDateTimeParts Now() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    TDateTimeParts t;
    t.Year = st.wYear;
    t.Month = st.wMonth;
    t.Day = st.wDay;
    t.Hour = st.wHour;
    t.Minute = st.wMinute;
    t.Second = st.wSecond;
    return t;
}

namespace {
std::string LocaleText(LCTYPE what, const std::string& fallback) {
    char buf[128];
    int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, what, buf, sizeof buf);
    // The count includes the closing null, so 0 is a failure and 1 an empty text; both give the
    // fallback.
    return n > 1 ? std::string(buf, static_cast<size_t>(n - 1)) : fallback;
}
} // namespace

TFormatSettings SystemFormatSettings() {
    TFormatSettings fs = DefaultFormatSettings();
    for (int i = 0; i < 12; ++i) {
        fs.LongMonthNames[i] = LocaleText(LOCALE_SMONTHNAME1 + i, fs.LongMonthNames[i]);
        fs.ShortMonthNames[i] = LocaleText(LOCALE_SABBREVMONTHNAME1 + i, fs.ShortMonthNames[i]);
    }
    // The field holds one character, so a longer separator keeps only its first.
    fs.TimeSeparator = LocaleText(LOCALE_STIME, ":")[0];
    fs.DateSeparator = LocaleText(LOCALE_SDATE, "/")[0];
    return fs;
}
