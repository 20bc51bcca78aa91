// Date and time formatting with the system's month names and separators.
//
// The formatting is portable and takes its names and separators as data;
// the Win32 part reads them from the user's locale and reads the clock.
#pragma once

#include <array>
#include <string>

struct TDateTimeParts {
    int Year = 0, Month = 1, Day = 1; // Month 1..12
    int Hour = 0, Minute = 0, Second = 0;
};

struct TFormatSettings {
    std::array<std::string, 12> LongMonthNames;
    std::array<std::string, 12> ShortMonthNames;
    char TimeSeparator = ':';
    char DateSeparator = '/';
};

// English names and ':' '/': what a test or a failed locale lookup uses.
TFormatSettings DefaultFormatSettings();

// Tokens: d dd (day), m mm mmm mmmm (month as number or name), yy yyyy,
// h hh (24-hour), n nn (minutes), s ss (seconds), ':' the time separator,
// '/' the date separator, "..." or '...' literal text; any other character
// is copied. A count of letters beyond the longest form repeats the token
// (ddd is dd then d).
std::string FormatDateTime(const std::string& format, const TDateTimeParts& t,
                           const TFormatSettings& fs);

// The current local time and the user's locale settings (Win32).
TDateTimeParts Now();
TFormatSettings SystemFormatSettings();
