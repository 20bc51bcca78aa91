// CSS values: colours, numbers and lengths (see css.h).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/ascii.h"
#include "htmlview/css.h"
#include "htmlview/tokenizer.h"

namespace {

// Turns the text of CSS colours, numbers and lengths into THtColor, double and THtLength values.
// ParseColour tries the name table by binary search, then the rgb and hsl functions, whose numbers
// FunctionArgs collects, and last plain hex digits. Colours with transparency are blended over
// white, since the result holds no opacity. ParseLength and FunctionArgs both read their numbers
// through ReadNumber, which tells by its end pointer where a unit or separator begins. Nothing is
// kept between calls: the only shared data are constant tables.
struct NamedColour {
    std::string_view name;
    // Red is in the high byte here, while the colours ParseColour hands out have it in the low
    // byte, so an entry must pass through FromRgb.
    THtColor rgb; // 0xRRGGBB
};

// The named colours of CSS, sorted by name.
constexpr NamedColour kColours[] = {
    {"aliceblue", 0xF0F8FF},
    {"antiquewhite", 0xFAEBD7},
    {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},
    {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xA9A9A9},
    {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},
    {"darkslategrey", 0x2F4F4F},
    {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xADFF2F},
    {"grey", 0x808080},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"oldlace", 0xFDF5E6},
    {"olive", 0x808000},
    {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};

// Runs at compile time. The order must be strict, so a name entered twice stops the build just as
// a misplaced one does.
constexpr bool ColoursSorted() {
    for (size_t i = 1; i < std::size(kColours); ++i)
        if (!(kColours[i - 1].name < kColours[i].name)) return false;
    return true;
}
static_assert(ColoursSorted(), "the named colours are looked up by halves");

// Swaps the outer two bytes and keeps green where it is: 0xFF8C00 becomes 0x008CFF. Bits above the
// low 24 are dropped.
THtColor FromRgb(unsigned rgb) { // 0xRRGGBB -> 0x00BBGGRR
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Gives 0 to 15, or -1 for a character that is no hex digit; test for -1 before casting to
// unsigned.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The numbers of a colour function: up to four, parted by commas, spaces
// or a slash; percent marks and angle units noted.
bool FunctionArgs(const char* p, double v[4], bool percent[4], int& count) {
    // The end of the text closes the function as well as ')' does, and reading stops after the
    // fourth number.
    count = 0;
    while (*p && *p != ')' && count < 4) {
        while (*p == ' ' || *p == ',' || *p == '/')
            ++p;
        // Separators may stand before the bracket, as in "1, 2, 3 )". Without this test ReadNumber
        // would find no number there and the whole colour would be refused.
        if (!*p || *p == ')') break;
        char* e = nullptr;
        double d = ReadNumber(p, &e);
        // An unmoved end pointer means no number was read, so a word in place of a number refuses
        // the colour.
        if (e == p) return false;
        p = e;
        percent[count] = *p == '%';
        if (*p == '%') ++p;
        while (IsAsciiLetter(*p)) // deg
            ++p;
        v[count++] = d;
    }
    // The fourth number, the opacity, may be missing; the caller tells by count.
    return count >= 3;
}

// Clamping comes before rounding, so the result fits one byte and the callers' shifts cannot spill
// into a neighbouring channel: 300 gives 255, 127.5 gives 128.
unsigned Channel(double v) {
    return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// A part transparent colour over white, behind most pages.
void OverWhite(double rgb[3], double alpha) {
    // With opacity held to 0..1 the blend stays between the colour and white: a channel of 0 at
    // 0.5 becomes 127.5, and opacity 0 gives white whatever the colour.
    alpha = std::clamp(alpha, 0.0, 1.0);
    for (int k = 0; k < 3; ++k)
        rgb[k] = rgb[k] * alpha + 255 * (1 - alpha);
}

// One channel of an HSL colour, t being its place on the colour circle as a fraction of a turn.
// The value climbs from p to q in the first sixth, stays at q up to one half, falls back to p by
// two thirds and rests there. ParseColour passes t from -1/3 to below 4/3, so a single step of 1
// brings it into range.
double HueChannel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

} // namespace

// The text must be null-terminated. On return *end is just past the number, or equals text when
// there is none, as with strtod; callers compare the two to detect failure.
double ReadNumber(const char* text, char** end) {
    // Up to 15 digits make an integer m and a power 10^k that doubles hold
    // exactly, so m / 10^k is rounded once, as strtod rounds. Anything
    // else (spaces, exponents, hex, inf, more digits) goes to strtod.
    static const double kPow10[16] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long m = 0;
    // digits counts both sides of the point, leading zeros included, so fraction never exceeds it.
    // The limit of 15 digits below therefore also keeps the index into kPow10 in range.
    int digits = 0, fraction = 0;
    // Past 15 digits strtod reads it: m stops growing there, so it cannot overflow.
    for (; *p >= '0' && *p <= '9'; ++p, ++digits)
        if (digits < 15) m = m * 10 + (*p - '0');
    if (*p == '.') {
        ++p;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits, ++fraction)
            if (digits < 15) m = m * 10 + (*p - '0');
    }
    // strtod takes an 'e' for an exponent only when digits follow ("1e3",
    // "2E-1"), not in "0.5em".
    bool exponent =
        (*p == 'e' || *p == 'E') && ((p[1] >= '0' && p[1] <= '9') ||
                                     ((p[1] == '+' || p[1] == '-') && p[2] >= '0' && p[2] <= '9'));
    // No digits at all covers an empty string, a lone point, "inf" and leading spaces. An 'x' goes
    // to strtod because "0x1F" is one hex number there, not a 0 followed by a unit.
    if (digits == 0 || digits > 15 || exponent || *p == 'x' || *p == 'X')
        return std::strtod(text, end);
    *end = const_cast<char*>(p);
    // "12.5px" has m = 125 and fraction = 1, giving 125 / 10 = 12.5, with *end at the 'p'.
    double v = static_cast<double>(m) / kPow10[fraction];
    return negative ? -v : v;
}

// Returns false for text that is no colour and then leaves colour untouched, so a caller may
// preset a default. hashless also admits hex digits without the '#'.
bool ParseColour(std::string_view text, THtColor& colour, bool hashless) {
    std::string_view t = TrimHtmlSpace(text);
    if (t.empty() || t.size() > 64) return false;
    std::string low = LowerCaseAscii(t);
    if (IsAsciiLetter(low[0])) { // names start with a letter, "#fff" and "fff" need no look
        const NamedColour* c =
            std::lower_bound(std::begin(kColours), std::end(kColours), std::string_view(low),
                             [](const NamedColour& a, std::string_view b) { return a.name < b; });
        // lower_bound gives the first name not less than low, which need not be equal: "fff" lands
        // on "firebrick". Such text goes on to the tests below.
        if (c != std::end(kColours) && c->name == low) {
            colour = FromRgb(c->rgb);
            return true;
        }
    }
    bool rgb = low.compare(0, 4, "rgb(") == 0 || low.compare(0, 5, "rgba(") == 0;
    bool hsl = low.compare(0, 4, "hsl(") == 0 || low.compare(0, 5, "hsla(") == 0;
    if (rgb || hsl) {
        double v[4] = {0, 0, 0, 1};
        bool percent[4] = {};
        int count = 0;
        // The prefix tests above guarantee that the bracket is found.
        if (!FunctionArgs(low.c_str() + low.find('(') + 1, v, percent, count)) return false;
        // An opacity of "50%" and one of "0.5" both give 0.5.
        double alpha = count > 3 ? (percent[3] ? v[3] / 100 : v[3]) : 1;
        double c[3];
        if (rgb) {
            for (int k = 0; k < 3; ++k)
                c[k] = percent[k] ? v[k] * 255 / 100 : v[k];
        } else {
            // fmod keeps the sign of its argument, so a turn is added and the remainder taken
            // again: -120 becomes 240, then 2/3 of a turn.
            double h = std::fmod(std::fmod(v[0], 360) + 360, 360) / 360;
            double s = std::clamp(v[1] / 100, 0.0, 1.0), l = std::clamp(v[2] / 100, 0.0, 1.0);
            // p and q are the lowest and highest channel values and lie evenly about l. For
            // hsl(120, 100%, 50%) q is 1 and p is 0, which makes green 255 and red and blue 0;
            // with s = 0 they are equal and the colour is grey.
            double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
            c[0] = 255 * HueChannel(p, q, h + 1.0 / 3);
            c[1] = 255 * HueChannel(p, q, h);
            c[2] = 255 * HueChannel(p, q, h - 1.0 / 3);
        }
        if (alpha < 1) OverWhite(c, alpha);
        // Packed with red lowest already, so FromRgb must not be applied here.
        colour = Channel(c[0]) | (Channel(c[1]) << 8) | (Channel(c[2]) << 16);
        return true;
    }
    if (low[0] == '#')
        low.erase(0, 1);
    else if (!hashless)
        return false;
    // All digits are checked first, so the casts below never see -1. A lone "#" passes this loop
    // and fails on its length.
    for (char c : low)
        if (Hex(c) < 0) return false;
    unsigned value = 0;
    // A short digit stands for itself doubled, and times 17 does that: 8 becomes 136, or 0x88. So
    // "#f80" gives 0xFF8800.
    if (low.size() == 3 || low.size() == 4) {
        for (size_t k = 0; k < 3; ++k)
            value = value * 256 + static_cast<unsigned>(Hex(low[k]) * 17);
    } else if (low.size() == 6 || low.size() == 8) {
        // Only the colour's six digits; the last two of eight are read as opacity below.
        for (size_t k = 0; k < 6; ++k)
            value = value * 16 + static_cast<unsigned>(Hex(low[k]));
    } else {
        return false;
    }
    if (low.size() == 4 || low.size() == 8) { // with transparency
        double alpha =
            low.size() == 4 ? Hex(low[3]) * 17 / 255.0 : (Hex(low[6]) * 16 + Hex(low[7])) / 255.0;
        double c[3] = {static_cast<double>(value >> 16), static_cast<double>((value >> 8) & 0xFF),
                       static_cast<double>(value & 0xFF)};
        OverWhite(c, alpha);
        // Put back with red highest, because FromRgb below still swaps the bytes.
        value = (Channel(c[0]) << 16) | (Channel(c[1]) << 8) | Channel(c[2]);
    }
    colour = FromRgb(value);
    return true;
}

// Absolute units are converted to pixels, while relative ones keep their number and name their
// unit. unitless lets a bare number count as pixels.
THtLength ParseLength(std::string_view text, bool unitless) {
    THtLength l;
    std::string t = LowerCaseAscii(TrimHtmlSpace(text));
    if (std::string_view(t) == "auto") {
        l.Unit = THtLength::Auto;
        return l;
    }
    if (t.empty()) return l;
    char* end = nullptr;
    double v = ReadNumber(t.c_str(), &end);
    if (end == t.c_str()) return l;
    if (!(v > -1e6 && v < 1e6)) return l; // also rejects NaN
    // Space between number and unit is dropped, so "12 px" reads as "12px".
    std::string_view unit = TrimHtmlSpace(end);
    l.Value = v;
    // Px is set beforehand, so the absolute units below only scale Value, at 96 pixels to the
    // inch: 12pt gives 12 * 96 / 72 = 16.
    l.Unit = THtLength::Px;
    if (unit.empty()) {
        // A bare 0 is a length in either case. The number stays in Value even when Unit becomes
        // None, so Unit is what tells whether the length holds.
        if (!unitless && v != 0) l.Unit = THtLength::None;
    } else if (unit == "px") {
    } else if (unit == "pt")
        l.Value = v * 96 / 72;
    else if (unit == "pc")
        l.Value = v * 16;
    else if (unit == "in")
        l.Value = v * 96;
    else if (unit == "cm")
        l.Value = v * 96 / 2.54;
    else if (unit == "mm")
        l.Value = v * 96 / 25.4;
    else if (unit == "q")
        l.Value = v * 96 / 101.6;
    else if (unit == "em")
        l.Unit = THtLength::Em;
    else if (unit == "ex")
        l.Unit = THtLength::Ex;
    else if (unit == "ch")
        l.Unit = THtLength::Ch;
    else if (unit == "rem")
        l.Unit = THtLength::Rem;
    else if (unit == "vw")
        l.Unit = THtLength::Vw;
    else if (unit == "vh")
        l.Unit = THtLength::Vh;
    else if (unit == "%")
        l.Unit = THtLength::Percent;
    else
        l.Unit = THtLength::None;
    return l;
}
