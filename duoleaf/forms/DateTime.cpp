// Date and time formatting (see DateTime.h).
#include "duoleaf/forms/DateTime.h"

#include "base/ascii.h"

namespace {
// Turns a moment into text by walking a format string from left to right. Quoted text is copied as
// it stands, a run of one letter becomes a day, month, year or time field, and other characters
// are copied or replaced by the separators of the settings. Names and separators come in as an
// argument, so nothing here reads the clock or the locale.
std::string Two(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}
} // namespace

TFormatSettings DefaultFormatSettings() {
    static const char* const names[12] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    TFormatSettings fs;
    for (int i = 0; i < 12; ++i) {
        fs.LongMonthNames[i] = names[i];
        // The short name is the first three letters, so September gives Sep.
        fs.ShortMonthNames[i] = std::string(names[i], 3);
    }
    return fs;
}

std::string FormatDateTime(const std::string& format, const TDateTimeParts& t,
                           const TFormatSettings& fs) {
    std::string out;
    size_t i = 0;
    // A month outside 1 to 12 would index outside the names, so it takes the first one; the
    // numeric forms still print the value given.
    int month = (t.Month >= 1 && t.Month <= 12) ? t.Month - 1 : 0;
    while (i < format.size()) {
        char c = format[i];
        char lc = LowerAscii(c);
        if (c == '"' || c == '\'') {
            size_t close = format.find(c, i + 1);
            if (close == std::string::npos) close = format.size();
            out.append(format, i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        size_t run = 1;
        // A token is a run of one letter in either case.
        while (i + run < format.size() && IsAsciiLetter(c) && LowerAscii(format[i + run]) == lc)
            ++run;
        size_t longest = lc == 'm' ? 4 : lc == 'y' ? 4 : 2;
        size_t n = run > longest ? longest : run;
        // yyy counts as yy and then a single y, so 2024 gives 24 twice.
        if (lc == 'y' && n == 3) n = 2;
        switch (lc) {
        case 'd':
            out += n == 1 ? std::to_string(t.Day) : Two(t.Day);
            break;
        case 'm':
            out += n == 1   ? std::to_string(t.Month)
                   : n == 2 ? Two(t.Month)
                   : n == 3 ? fs.ShortMonthNames[month]
                            : fs.LongMonthNames[month];
            break;
        case 'y': {
            std::string y = std::to_string(t.Year);
            // Year 5 becomes 0005, so the two-digit form can take its last two: 05.
            if (y.size() < 4) y.insert(0, 4 - y.size(), '0');
            out += n == 4 ? y : y.substr(y.size() - 2);
            break;
        }
        case 'h':
            out += n == 1 ? std::to_string(t.Hour) : Two(t.Hour);
            break;
        case 'n':
            out += n == 1 ? std::to_string(t.Minute) : Two(t.Minute);
            break;
        case 's':
            out += n == 1 ? std::to_string(t.Second) : Two(t.Second);
            break;
        case ':':
            out += fs.TimeSeparator;
            break;
        case '/':
            out += fs.DateSeparator;
            break;
        default:
            out.append(n, c);
            break;
        }
        // Only the letters used are skipped: for day 5, ddd gives 05 here and the d left over
        // gives 5 on the next pass.
        i += n;
    }
    return out;
}
