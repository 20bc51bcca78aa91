// Properties (see properties.h).
#include "htmlview/properties.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "htmlview/urls.h"

// Without the library call, which some C runtimes make slow.
int RoundPx(double v) {
    // The clamp keeps the cast to int below in range, so an infinite value ends at a million. NaN
    // compares false with both bounds, passes through and is caught by the next line.
    v = std::clamp(v, -1e6, 1e6);
    if (!(v == v)) return 0;
    int i = static_cast<int>(v);
    double fraction = v - i; // exact at these magnitudes
    // The cast cut toward zero, so halves go away from zero: 2.5 gives 3, -2.5 gives -3 and 2.4
    // gives 2.
    if (fraction >= 0.5)
        ++i;
    else if (fraction <= -0.5)
        --i;
    return i;
}

// Splits a length into the nearest whole pixel and a signed rest in 64ths of a pixel. 10.3 is 659
// 64ths, so px is 10 and sub 19; 10.75 is 688 64ths, so px is 11 and sub -16. px + sub / 64 gives
// the length back, to the 64th.
void SplitPx(double v, int& px, int16_t& sub) {
    v = std::clamp(v, -1e6, 1e6);
    if (!(v == v)) v = 0;
    auto in64 = static_cast<long long>(v * 64); // toward zero
    px = RoundPx(static_cast<double>(in64) / 64);
    sub = static_cast<int16_t>(std::clamp(in64 - 64LL * px, -32LL, 32LL));
}

// Sets the exact size and its rounded copy together; setting FontSize alone would leave FontSizePx
// stale. Lengths in em are measured against the exact one.
void SetFontSize(THtStyle& s, double px) {
    s.FontSize = std::clamp(px, 1.0, 400.0);
    s.FontSizePx = RoundPx(s.FontSize);
}

// An unknown word gives the fallback. Apply passes the present alignment, so a bad text-align
// changes nothing.
THtTextAlign ReadAlign(const std::string& v, THtTextAlign fallback) {
    std::string a = LowerCaseAscii(v);
    if (a == "left") return taLeft;
    if (a == "center" || a == "middle") return taCenter;
    if (a == "right") return taRight;
    if (a == "justify") return taJustify;
    return fallback;
}

// There is no fallback here: "middle", an empty value and any unknown word all give vaMiddle.
THtVAlign ReadVAlign(const std::string& v) {
    std::string a = LowerCaseAscii(v);
    if (a == "top") return vaTop;
    if (a == "bottom") return vaBottom;
    if (a == "baseline") return vaBaseline;
    return vaMiddle;
}

// Only the first few family names are kept, and no name longer than a
// font's can be (the system's face names are under 32 characters): every
// element and every font of a page carries its list, and a page that names
// thousands of families would make each of them carry thousands.
constexpr size_t kMaxFamilies = 16, kMaxFamilyName = 31;

// Cuts the list at its commas, strips quotes and outer spaces, replaces the generic names and
// joins the rest with bare commas. A list of Foo and monospace becomes "Foo,DejaVu Sans
// Mono,Courier New". mono is only ever set here, so a caller must clear it first.
std::string ReadFamily(const std::string& v, bool& mono) {
    std::vector<std::string> kept;
    std::string f;
    // i ends at v.size() + 1, past the last name. An empty value passes through once and yields an
    // empty list.
    for (size_t i = 0; i <= v.size() && kept.size() < kMaxFamilies;) {
        size_t comma = v.find(',', i);
        if (comma == std::string::npos) comma = v.size();
        f.clear();
        for (size_t k = i; k < comma; ++k)
            if (v[k] != '"' && v[k] != '\'') f += v[k];
        i = comma + 1;
        size_t first = f.find_first_not_of(' ');
        // An entry of nothing but spaces or quotes is dropped; past this point both searches find
        // a character.
        if (first == std::string::npos) continue;
        f = f.substr(first, f.find_last_not_of(' ') + 1 - first);
        std::string low = LowerCaseAscii(f);
        if (low == "serif")
            f = "Times New Roman";
        else if (low == "sans-serif")
            f = "Arial";
        else if (low == "monospace") {
            // The face the system's browsers take for it where there is one
            // (DejaVu Sans Mono on desktops that carry it), else Courier New.
            mono = true;
            // Added only if a place stays free for Courier New: with 15 names kept, 16 < 16 fails
            // and Courier New alone takes the last one.
            if (kept.size() + 1 < kMaxFamilies &&
                std::find(kept.begin(), kept.end(), "DejaVu Sans Mono") == kept.end())
                kept.emplace_back("DejaVu Sans Mono");
            f = "Courier New";
        } else if (low == "cursive")
            f = "Comic Sans MS";
        // Tested after the generic names are replaced, so "Arial, sans-serif" keeps a single
        // Arial. A skipped name uses up none of the places.
        if (f.size() > kMaxFamilyName || std::find(kept.begin(), kept.end(), f) != kept.end())
            continue;
        kept.push_back(f);
    }
    std::string out;
    for (const std::string& name : kept) {
        if (!out.empty()) out += ',';
        out += name;
    }
    return out;
}

namespace {

// The x-height of a face as a share of its size: the faces the generic
// families map to, and a middle value for the rest.
double XHeight(const THtStyle& s) {
    if (s.Mono) return 0.423;
    // Only the first face of the list counts.
    std::string face = LowerCaseAscii(s.FontFace.substr(0, s.FontFace.find(',')));
    // "sans" is ruled out because "sans-serif" contains "serif" too.
    if (face.empty() || face.find("times") != std::string::npos ||
        (face.find("serif") != std::string::npos && face.find("sans") == std::string::npos))
        return 0.448;
    // Has to come before the "sans" test, or "DejaVu Sans Mono" would be measured as a sans face.
    if (face.find("courier") != std::string::npos || face.find("mono") != std::string::npos)
        return 0.423;
    if (face.find("arial") != std::string::npos || face.find("helvetica") != std::string::npos ||
        face.find("sans") != std::string::npos)
        return 0.519;
    if (face.find("verdana") != std::string::npos || face.find("tahoma") != std::string::npos)
        return 0.545;
    return 0.5;
}

} // namespace

// Turns a length into pixels, possibly negative ones. Returns false and leaves px alone for units
// with no pixel value here, such as percentages and auto, which callers treat themselves. fontSize
// is separate from s because font-size is measured against the parent's size: 1.5em with a
// fontSize of 16 gives 24.
bool LengthPx(const THtLength& l, double fontSize, const THtStyle& s, const THtUnits& u,
              double& px) {
    switch (l.Unit) {
    case THtLength::Px:
        px = l.Value;
        return true;
    case THtLength::Em:
        px = l.Value * fontSize;
        return true;
    case THtLength::Ex:
        // 2ex in Arial at 16 px is 2 * 16 * 0.519, about 16.6 px.
        px = l.Value * fontSize * XHeight(s);
        return true;
    case THtLength::Ch:
        // A fixed share of the font size stands in for the width of a digit, so no font has to be
        // measured here.
        px = l.Value * fontSize * (s.Mono ? 0.6 : 0.5);
        return true;
    case THtLength::Rem:
        px = l.Value * u.RootFont;
        return true;
    case THtLength::Vw:
        // 50vw in a window 800 wide gives 400.
        px = l.Value * u.WindowWidth / 100;
        return true;
    case THtLength::Vh:
        px = l.Value * u.WindowHeight / 100;
        return true;
    default:
        return false;
    }
}

namespace {

// The words of a value, at most four (the sides of a box).
size_t Words4(std::string_view v, std::string_view (&parts)[4]) {
    // The parts are views into v and hold only as long as its text does. Words past the fourth are
    // ignored, and only the space separates.
    size_t count = 0, i = 0;
    while (i < v.size() && count < 4) {
        while (i < v.size() && v[i] == ' ')
            ++i;
        size_t e = v.find(' ', i);
        if (e == std::string::npos) e = v.size();
        // After trailing spaces i stands at the end and e equals it, so no empty word is added.
        if (e > i) parts[count++] = v.substr(i, e - i);
        i = e;
    }
    return count;
}

// The properties of one declaration, and whether a margin was set.
class TProperties {
  public:
    explicit TProperties(const THtUnits& u) : u_(u) {}

    // Relative sizes start from the parent's size, not from what s holds: 120% under a parent of
    // 20 px gives 24. A value that gives no positive size leaves s as it is.
    void FontSize(const std::string& v, THtStyle& s, const THtStyle& parent) {
        static const std::pair<const char*, int> kKeywords[] = {
            {"xx-small", 9}, {"x-small", 10}, {"small", 13},   {"medium", 16},
            {"large", 18},   {"x-large", 24}, {"xx-large", 32}};
        std::string low = LowerCaseAscii(v);
        for (const auto& [k, px] : kKeywords)
            if (low == k) {
                SetFontSize(s, px);
                return;
            }
        // Under a parent of 16 px, larger gives 19.2 and smaller about 13.3; FontSizePx then holds
        // 19 and 13.
        if (low == "smaller")
            SetFontSize(s, parent.FontSize / 1.2);
        else if (low == "larger")
            SetFontSize(s, parent.FontSize * 1.2);
        THtLength l = ParseLength(low);
        double px = -1;
        // Percentages are taken first because LengthPx refuses them.
        if (l.Unit == THtLength::Percent)
            px = l.Value * parent.FontSize / 100;
        else if (!LengthPx(l, parent.FontSize, parent, u_, px))
            px = -1;
        if (px > 0) SetFontSize(s, px);
    }

    // "font: [style] [weight] size[/line-height] family": the size (first
    // pass, sizeOnly) and then the rest.
    void FontShorthand(const std::string& v, THtStyle& s, const THtStyle& parent, bool sizeOnly) {
        // Words before the size are gathered in locals and reach the style only once a size word
        // turns up, so a value such as "bold" alone changes nothing.
        size_t i = 0;
        bool bold = false, italic = false, smallCaps = false;
        while (i < v.size()) {
            while (i < v.size() && v[i] == ' ')
                ++i;
            size_t e = v.find(' ', i);
            if (e == std::string::npos) e = v.size();
            std::string word = LowerCaseAscii(v.substr(i, e - i));
            // A word of digits alone is a weight: 700 makes the text bold, 400 is passed over by a
            // later branch. "12px" holds letters, so it falls through to the size.
            if (word == "italic" || word == "oblique")
                italic = true;
            else if (word == "bold" || word == "bolder" ||
                     (std::atoi(word.c_str()) >= 600 &&
                      word.find_first_not_of("0123456789") == std::string::npos))
                bold = true;
            else if (word == "small-caps")
                smallCaps = true;
            else if (word == "normal" || word == "lighter" ||
                     (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos)) {
            } else {
                // The size, then everything after it names the family.
                std::string size = word.substr(0, word.find('/'));
                // The first pass stops here with nothing but the size set. The second never sets
                // it, so it relies on the first having run: the line height below is measured with
                // s.FontSize.
                if (sizeOnly) {
                    FontSize(size, s, parent);
                    return;
                }
                // All three are written, so what the shorthand leaves out is switched off: "12px
                // Arial" undoes an earlier bold.
                s.Bold = bold;
                s.Italic = italic;
                s.SmallCaps = smallCaps;
                size_t slash = word.find('/');
                // In "12px/1.5" the part after the slash is the line height; without a slash an
                // earlier line height goes back to normal.
                LineHeight(slash == std::string::npos ? "normal" : word.substr(slash + 1), s);
                if (e < v.size()) {
                    s.Mono = false;
                    // Read from v and not from the lowered word, so the names keep their case. A
                    // size with no family after it leaves the face alone.
                    s.FontFace = ReadFamily(v.substr(e + 1), s.Mono);
                }
                return;
            }
            i = e;
        }
    }

    // line-height: normal, a number, a length or a percentage of the font size.
    void LineHeight(const std::string& v, THtStyle& s) const {
        std::string low = LowerCaseAscii(v);
        if (low == "normal") {
            // The two fields together tell the kinds apart: factor 0 with -1 pixels is normal, a
            // positive factor multiplies the font size, and LinePx from 0 up is a fixed height.
            s.LineFactor = 0;
            s.LinePx = -1;
            return;
        }
        char* end = nullptr;
        double k = ReadNumber(low.c_str(), &end);
        // Written as a negation so that NaN is refused too, along with negative numbers and text
        // that starts with no number.
        if (end == low.c_str() || !(k >= 0 && k <= 1000)) return;
        // Only spaces after the number make it a factor, as in "1.5"; in "24px" or "150%" the unit
        // makes it a length.
        bool bare = true;
        for (const char* q = end; *q; ++q)
            bare = bare && *q == ' ';
        if (bare) {
            if (k > 100) return;
            s.LineFactor = k;
            // A factor of 0 with LinePx at -1 would mean normal, so a line height of 0 is kept as
            // a fixed height of 0 pixels.
            s.LinePx = k > 0 ? -1 : 0;
            return;
        }
        THtLength l = ParseLength(low);
        double px = -1;
        // A percentage is fixed in pixels at once: 150% of a 16 px font is kept as 24.
        if (l.Unit == THtLength::Percent)
            px = l.Value * s.FontSize / 100;
        else if (!LengthPx(l, s.FontSize, s, u_, px))
            px = -1;
        if (px < 0) return;
        s.LineFactor = 0;
        s.LinePx = std::min(RoundPx(px), 10000);
    }

    int Length(std::string_view v, const THtStyle& s, bool& isAuto) const {
        int16_t sub = 0;
        return Length(v, s, isAuto, sub);
    }
    // The same with what is left past the nearest pixel (SplitPx).
    int Length(std::string_view v, const THtStyle& s, bool& isAuto, int16_t& sub) const {
        THtLength l = ParseLength(v);
        // Auto comes back as 0 pixels, and this flag is how a caller tells it from a real 0.
        isAuto = l.Unit == THtLength::Auto;
        double px = 0;
        sub = 0;
        if (!LengthPx(l, s.FontSize, s, u_, px)) return 0; // percentages of the width are not kept
        int whole = 0;
        SplitPx(px, whole, sub);
        return whole;
    }

    // width, min-width, max-width: a length or a percentage; anything
    // else (auto, none) leaves it unset.
    THtBoxLength BoxLength(std::string_view v, const THtStyle& s) const {
        // Starts unset and stays so for a negative value. One field at most is filled: Percent,
        // capped at 1000, or Px, capped at 100000.
        THtBoxLength b;
        THtLength l = ParseLength(v);
        double px = 0;
        if (l.Unit == THtLength::Percent && l.Value >= 0)
            b.Percent = static_cast<float>(std::min(l.Value, 1000.0));
        else if (LengthPx(l, s.FontSize, s, u_, px) && px >= 0)
            b.Px = std::min(RoundPx(px), 100000);
        return b;
    }

    // Sides are numbered top 0, right 1, bottom 2, left 3, as for margins, borders and offsets.
    void Padding(int side, std::string_view v, THtStyle& s) const {
        bool isAuto = false;
        int16_t sub = 0;
        int px = Length(v, s, isAuto, sub);
        // Padding cannot be negative. -0.2px rounds to 0 pixels with a rest of -12, so the sign of
        // the rest has to be looked at as well.
        if (px < 0 || (px == 0 && sub < 0)) px = 0, sub = 0;
        if (px > 10000) px = 10000, sub = 0;
        int* sides[4] = {&s.PaddingTop, &s.PaddingRight, &s.PaddingBottom, &s.PaddingLeft};
        *sides[side] = px;
        // Only top and bottom keep the rest below a pixel; the sides are whole pixels.
        if (side == 0) s.PaddingTopSub = sub;
        if (side == 2) s.PaddingBottomSub = sub;
    }

    // One word of a border: its width, style or colour.
    void BorderWord(std::string_view w, THtBorderSide& b, const THtStyle& s) const {
        // The kinds are tried in turn and the first that fits takes the word, so one routine
        // serves both the shorthand and the single parts. A word that fits none changes nothing.
        std::string low = LowerCaseAscii(w);
        THtColor c;
        static const char* const kStyles[] = {"solid",  "dotted", "dashed", "double",
                                              "groove", "ridge",  "inset",  "outset"};
        if (low == "none" || low == "hidden") {
            b.Shown = false;
            return;
        }
        // Each of these styles only switches the side on; which one it was is not kept.
        for (const char* k : kStyles)
            if (low == k) {
                b.Shown = true;
                return;
            }
        if (low == "thin") {
            b.Width = 1;
        } else if (low == "medium") {
            b.Width = 3;
        } else if (low == "thick") {
            b.Width = 5;
        } else if (THtLength l = ParseLength(low); l.Unit != THtLength::None) {
            double px = 0;
            // A border thinner than a pixel must not round away: 0.3px becomes 1, while 0 stays 0.
            if (LengthPx(l, s.FontSize, s, u_, px) && px >= 0)
                b.Width = std::min(px > 0 && px < 1 ? 1 : RoundPx(px), 1000);
        } else if (ParseColour(w, c)) {
            b.Colour = c;
            // Marks the colour as given by the declaration.
            b.OwnColour = true;
        }
    }

    // border, border-top, ...: the sides named get width, style and colour
    // from scratch.
    void BorderShorthand(std::string_view v, THtStyle& s, int first, int last) const {
        std::string_view words[4];
        size_t n = Words4(v, words);
        // Starts from the defaults, so what the value leaves out is reset, even when it holds no
        // word at all. Both first and last are included.
        THtBorderSide b;
        for (size_t k = 0; k < n; ++k)
            BorderWord(words[k], b, s);
        for (int side = first; side <= last; ++side)
            s.Border[side] = b;
    }

    // border-width, border-style, border-color: one to four sides' values.
    void BorderPart(std::string_view v, THtStyle& s, int side) const {
        std::string_view words[4];
        size_t n = Words4(v, words);
        if (n == 0) return;
        // Works on the style's own sides, so a width leaves the style and colour set earlier in
        // place.
        auto apply = [&](int k, std::string_view w) { BorderWord(w, s.Border[k], s); };
        // A side from 0 to 3 takes the first word only; -1 stands for all four.
        if (side >= 0) {
            apply(side, words[0]);
            return;
        }
        // A missing side copies another: two words give top and bottom the first and right and
        // left the second; with three, left repeats right.
        std::string_view top = words[0], right = n > 1 ? words[1] : top;
        std::string_view bottom = n > 2 ? words[2] : top, left = n > 3 ? words[3] : right;
        apply(0, top), apply(1, right), apply(2, bottom), apply(3, left);
    }

    // background-position's words: keywords and lengths, across then down
    // (keywords may come the other way round).
    static void BgPosition(std::string_view v, THtStyle& s) {
        std::string_view words[4];
        size_t n = Words4(v, words);
        // Across and down both start at the left and top edge, for a value that names neither.
        THtBoxLength x{0, -1}, y{0, -1};
        bool haveX = false, haveY = false;
        // Words past the second are ignored. In "top left", top goes down because it is vertical,
        // and left then finds across still free; in "10px 20px" the second word goes down because
        // across is taken.
        for (size_t k = 0; k < n && k < 2; ++k) {
            std::string low = LowerCaseAscii(words[k]);
            THtBoxLength b;
            bool vertical = false;
            if (low == "left")
                b.Percent = 0;
            else if (low == "right")
                b.Percent = 100;
            else if (low == "top")
                b.Percent = 0, vertical = true;
            else if (low == "bottom")
                b.Percent = 100, vertical = true;
            else if (low == "center")
                b.Percent = 50;
            else if (THtLength l = ParseLength(low); l.Unit == THtLength::Percent)
                b.Percent = static_cast<float>(std::clamp(l.Value, -1000.0, 1000.0));
            else if (l.Unit == THtLength::Px)
                b.Px = std::clamp(RoundPx(l.Value), 0, 100000);
            else
                return;
            // Down when it says so, or when across is given already.
            if (vertical || haveX)
                y = b, haveY = true;
            else
                x = b, haveX = true;
        }
        // Px goes to -1 so that the percentage counts: "top" alone is centred across, "left" alone
        // is centred down.
        if (n == 1 && !haveY) y.Px = -1, y.Percent = 50; // one value: the other centred
        if (n == 1 && !haveX) x.Px = -1, x.Percent = 50;
        // Written only after both words were understood; an unknown word returns earlier and keeps
        // the old position.
        s.BgX = x;
        s.BgY = y;
    }

    // The result says whether the word was a repeat word, which lets the background shorthand sort
    // its words; the style changes only if it was.
    static bool BgRepeat(std::string_view v, THtStyle& s) {
        std::string low = LowerCaseAscii(v);
        if (low == "repeat")
            s.BgRepeat = brRepeat;
        else if (low == "repeat-x")
            s.BgRepeat = brRepeatX;
        else if (low == "repeat-y")
            s.BgRepeat = brRepeatY;
        else if (low == "no-repeat")
            s.BgRepeat = brNoRepeat;
        else
            return false;
        return true;
    }

    void Margin(int side, std::string_view v, THtStyle& s) {
        // Set for auto and unreadable values too, which store a margin of 0.
        marginSet_ = true;
        bool isAuto = false;
        int16_t sub = 0;
        // Unlike padding, a margin may be negative. Top and bottom keep the rest below a pixel,
        // while left and right keep whether they were auto.
        int px = Length(v, s, isAuto, sub);
        switch (side) {
        case 0:
            s.MarginTop = px, s.MarginTopSub = sub;
            break;
        case 1:
            s.MarginRight = px, s.AutoRight = isAuto;
            break;
        case 2:
            s.MarginBottom = px, s.MarginBottomSub = sub;
            break;
        default:
            s.MarginLeft = px, s.AutoLeft = isAuto;
            break;
        }
    }

    // Picks the property by name, compared exactly as written in d.Property, so the names have to
    // arrive in lower case. Unknown properties fall through without effect. font-size has no
    // branch here, because ApplyFontSize deals with it beforehand; parent serves only the few
    // values measured from the parent's font.
    void Apply(const THtDecl& d, THtStyle& s, const THtStyle& parent) {
        std::string_view p = d.Property; // compared with many literals
        const std::string& v = d.Value;
        THtColor c;
        if (p == "color") {
            if (ParseColour(v, c)) s.Colour = c;
        } else if (p == "background-image") {
            std::string url;
            // A value that is neither a url nor none leaves the earlier picture.
            if (ReadCssUrl(v, url))
                s.BackgroundPicture = url;
            else if (LowerCaseAscii(v) == "none")
                s.BackgroundPicture.clear();
        } else if (p == "background-color" || p == "background") {
            std::string low = LowerCaseAscii(v);
            if (low == "transparent") s.HasBackground = false;
            if (p == "background") {
                // The shorthand sets the picture too: the url in it, or none;
                // and its repeat and position.
                std::string url;
                size_t at = low.find("url(");
                // Cleared before the url is read, so a value without a readable one ends with no
                // picture.
                s.BackgroundPicture.clear();
                // The place found in low is used in v, which keeps the case of the address; this
                // needs both strings to be of the same length.
                if (at != std::string::npos && ReadCssUrl(std::string_view(v).substr(at), url))
                    s.BackgroundPicture = url;
                s.BgRepeat = brRepeat;
                s.BgX = s.BgY = THtBoxLength{0, -1};
                // The url is cut out so that nothing inside it is taken for a repeat or position
                // word. "red url(a.png) no-repeat left top" leaves red, no-repeat, left and top.
                std::string rest = at == std::string::npos ? low : low.substr(0, at);
                if (at != std::string::npos) {
                    size_t close = low.find(')', at);
                    if (close != std::string::npos) rest += ' ' + low.substr(close + 1);
                }
                std::string position;
                std::string_view words(rest);
                for (size_t i = 0; i < words.size();) {
                    size_t e = words.find(' ', i);
                    if (e == std::string::npos) e = words.size();
                    std::string_view w = words.substr(i, e - i);
                    i = e + 1;
                    // Neighbouring spaces, as left where the url was cut out, give empty words. A
                    // repeat word takes effect right here and goes no further.
                    if (w.empty() || BgRepeat(w, s)) continue;
                    THtLength l = ParseLength(w);
                    // The position words are collected in their order and handed on together,
                    // because BgPosition needs both to tell across from down. A pixel length
                    // counts only if it begins with a digit.
                    if (w == "left" || w == "right" || w == "top" || w == "bottom" ||
                        w == "center" || l.Unit == THtLength::Percent ||
                        (l.Unit == THtLength::Px && w.find_first_of("0123456789") == 0))
                        position += std::string(w) + ' ';
                }
                if (!position.empty()) BgPosition(position, s);
            }
            size_t i = 0;
            while (i < v.size()) { // the first word that is a colour
                size_t e = v.find(' ', i);
                if (e == std::string::npos) e = v.size();
                if (ParseColour(v.substr(i, e - i), c)) {
                    s.Background = c;
                    s.HasBackground = true;
                    break;
                }
                i = e + 1;
            }
        } else if (p == "font") {
            // The second pass: everything but the size, which ApplyFontSize has to have set
            // already.
            FontShorthand(v, s, parent, false);
        } else if (p == "line-height") {
            LineHeight(v, s);
        } else if (p == "text-indent") {
            THtLength l = ParseLength(LowerCaseAscii(v));
            // Pixels and percentage exclude each other: this clears the percentage, and a new
            // percentage clears the pixels. The percentage is kept as such, since no width is
            // known here.
            s.TextIndentPercent = 0;
            if (l.Unit == THtLength::Percent)
                s.TextIndent = 0, s.TextIndentPercent = std::clamp(l.Value, -100.0, 100.0);
            else if (l.Unit == THtLength::Px)
                s.TextIndent = std::clamp(RoundPx(l.Value), -10000, 10000);
            else if (l.Unit == THtLength::Em)
                s.TextIndent = std::clamp(RoundPx(l.Value * s.FontSize), -10000, 10000);
        } else if (p == "font-family") {
            // Cleared first because ReadFamily only ever sets it; otherwise an element inside
            // monospaced text would stay monospaced whatever its family.
            s.Mono = false;
            s.FontFace = ReadFamily(v, s.Mono);
        } else if (p == "font-weight") {
            std::string low = LowerCaseAscii(v);
            // Words give 0, which fails both number tests, so an unknown word leaves the weight
            // alone.
            int num = std::atoi(low.c_str());
            if (low == "bold" || low == "bolder" || num >= 600)
                s.Bold = true;
            else if (low == "normal" || low == "lighter" || (num > 0 && num < 600))
                s.Bold = false;
        } else if (p == "font-variant") {
            std::string low = LowerCaseAscii(v);
            if (low == "small-caps")
                s.SmallCaps = true;
            else if (low == "normal")
                s.SmallCaps = false;
        } else if (p == "font-kerning") {
            std::string low = LowerCaseAscii(v);
            if (low == "none")
                s.NoKerning = true;
            else if (low == "auto" || low == "normal")
                s.NoKerning = false;
        } else if (p == "font-style") {
            std::string low = LowerCaseAscii(v);
            // Any other value switches italics off, not just "normal".
            s.Italic = low == "italic" || low == "oblique";
        } else if (p == "text-align") {
            // Passing the present alignment as the fallback makes an unknown word harmless.
            s.Align = ReadAlign(v, s.Align);
        } else if (p == "text-decoration") {
            std::string low = LowerCaseAscii(v);
            // Searched for inside the value, so "underline line-through" sets both lines and
            // "none" clears both.
            s.Underline = low.find("underline") != std::string::npos;
            s.StrikeOut = low.find("line-through") != std::string::npos;
            // Within a link the painter draws the line from LinkUnderline, so it has to follow for
            // "none" to remove it.
            if (s.Link >= 0) s.LinkUnderline = s.Underline;
        } else if (p == "background-repeat") {
            BgRepeat(v, s);
        } else if (p == "background-position") {
            BgPosition(v, s);
        } else if (p == "padding") {
            std::string_view parts[4];
            size_t count = Words4(v, parts);
            // An empty value leaves all four sides alone.
            if (count == 0) return;
            std::string_view top = parts[0];
            // Filled up as for borders: "1px 2px 3px" gives top 1, right 2, bottom 3 and left 2.
            std::string_view right = count > 1 ? parts[1] : top;
            std::string_view bottom = count > 2 ? parts[2] : top;
            std::string_view left = count > 3 ? parts[3] : right;
            Padding(0, top, s), Padding(1, right, s), Padding(2, bottom, s), Padding(3, left, s);
        } else if (p == "padding-top") {
            Padding(0, v, s);
        } else if (p == "padding-bottom") {
            Padding(2, v, s);
        } else if (p == "border-collapse") {
            std::string low = LowerCaseAscii(v);
            // Tested ahead of the "border-" prefix below, which would otherwise catch this
            // property.
            if (low == "collapse" || low == "separate") s.BorderCollapse = low == "collapse";
        } else if (p == "border") {
            BorderShorthand(v, s, 0, 3);
        } else if (p.substr(0, 7) == "border-") {
            static const std::pair<const char*, int> kSides[] = {
                {"top", 0}, {"right", 1}, {"bottom", 2}, {"left", 3}};
            std::string_view rest = p.substr(7);
            // -1 means no side was named. "border-top" leaves rest empty, and the shorthand sets
            // that side; "border-top-width" leaves "-width" for side 0; "border-width" keeps
            // "width" and goes to all sides. Other names, such as "border-radius", match nothing
            // and are ignored.
            int side = -1;
            for (const auto& [name, k] : kSides)
                if (rest.substr(0, std::string_view(name).size()) == name) {
                    side = k;
                    rest.remove_prefix(std::string_view(name).size());
                    break;
                }
            if (side >= 0 && rest.empty())
                BorderShorthand(v, s, side, side);
            else if (rest == "-width" || rest == "width" || rest == "-style" || rest == "style" ||
                     rest == "-color" || rest == "color")
                BorderPart(v, s, side);
        } else if (p == "width") {
            s.Width = BoxLength(v, s);
        } else if (p == "min-width") {
            s.MinWidth = BoxLength(v, s);
        } else if (p == "max-width") {
            s.MaxWidth = BoxLength(v, s);
        } else if (p == "vertical-align") {
            // The property feeds two fields: the shift of the baseline and the vertical alignment.
            // Only "baseline" sets both, which also undoes an earlier super or sub. Under a parent
            // of 16 px, super shifts by 5 and sub by -3.
            std::string low = LowerCaseAscii(v);
            if (low == "super")
                s.BaselineShift = RoundPx(parent.FontSize * 0.33);
            else if (low == "sub")
                s.BaselineShift = -RoundPx(parent.FontSize * 0.2);
            else if (low == "baseline")
                s.BaselineShift = 0, s.VAlign = vaBaseline;
            else if (low == "top" || low == "text-top")
                s.VAlign = vaTop;
            else if (low == "middle")
                s.VAlign = vaMiddle;
            else if (low == "bottom" || low == "text-bottom")
                s.VAlign = vaBottom;
        } else if (p == "margin") {
            std::string_view parts[4];
            size_t count = Words4(v, parts);
            // Returning before any Margin call means an empty value does not count as setting a
            // margin.
            if (count == 0) return;
            std::string_view top = parts[0];
            std::string_view right = count > 1 ? parts[1] : top;
            std::string_view bottom = count > 2 ? parts[2] : top;
            std::string_view left = count > 3 ? parts[3] : right;
            Margin(0, top, s), Margin(1, right, s), Margin(2, bottom, s), Margin(3, left, s);
        } else if (p == "margin-top")
            Margin(0, v, s);
        else if (p == "margin-right")
            Margin(1, v, s);
        else if (p == "margin-bottom")
            Margin(2, v, s);
        else if (p == "margin-left")
            Margin(3, v, s);
        else if (p == "padding-left" || p == "padding-right") {
            // Only a first argument for Length: auto comes out as 0 like any unreadable value.
            // Negative padding becomes 0.
            bool isAuto = false;
            (p == "padding-left" ? s.PaddingLeft : s.PaddingRight) =
                std::max(0, Length(v, s, isAuto));
        } else if (p == "display") {
            std::string low = LowerCaseAscii(v);
            // Inline-block is held as dsInline plus this flag, so any other display value has to
            // clear the flag.
            s.InlineBlock = low == "inline-block";
            if (low == "inline-block") s.Display = dsInline;
            if (low == "none")
                s.Display = dsNone;
            else if (low == "block")
                s.Display = dsBlock;
            else if (low == "inline")
                s.Display = dsInline;
            else if (low == "list-item")
                s.Display = dsListItem;
        } else if (p == "position") {
            std::string low = LowerCaseAscii(v);
            if (low == "static")
                s.Position = psStatic;
            else if (low == "relative" || low == "sticky")
                s.Position = psRelative;
            else if (low == "absolute")
                s.Position = psAbsolute;
            else if (low == "fixed")
                s.Position = psFixed;
        } else if (p == "top" || p == "right" || p == "bottom" || p == "left") {
            // Offsets use the same numbering of sides as margins and borders.
            s.Offset[p == "top" ? 0 : p == "right" ? 1 : p == "bottom" ? 2 : 3] = BoxLength(v, s);
        } else if (p == "content-visibility") {
            std::string low = LowerCaseAscii(v);
            if (low == "auto")
                s.ContentVisibility = cvAuto;
            else if (low == "hidden")
                s.ContentVisibility = cvHidden;
            else if (low == "visible")
                s.ContentVisibility = cvVisible;
        } else if (p == "contain-intrinsic-size" || p == "contain-intrinsic-height") {
            IntrinsicHeight(v, s, p == "contain-intrinsic-height");
        } else if (p == "white-space") {
            std::string low = LowerCaseAscii(v);
            if (low == "pre")
                s.WhiteSpace = wsPre;
            else if (low == "nowrap")
                s.WhiteSpace = wsNoWrap;
            else if (low == "pre-wrap")
                s.WhiteSpace = wsPreWrap;
            else if (low == "normal")
                s.WhiteSpace = wsNormal;
        } else if (p == "list-style-type" || p == "list-style") {
            // The names are searched for inside the value because list-style may hold more words,
            // as in "square inside". The loop does not stop at a match, so the later entry of the
            // table wins if several occur.
            std::string low = LowerCaseAscii(v);
            static const std::pair<const char*, THtListStyle> kTypes[] = {
                {"disc", lsDisc},
                {"circle", lsCircle},
                {"square", lsSquare},
                {"decimal", lsDecimal},
                {"lower-alpha", lsLowerAlpha},
                {"upper-alpha", lsUpperAlpha},
                {"lower-roman", lsLowerRoman},
                {"upper-roman", lsUpperRoman},
                {"none", lsNone}};
            for (const auto& [k, ls] : kTypes)
                if (low.find(k) != std::string::npos) s.ListStyle = ls;
        }
    }

    bool MarginSet() const { return marginSet_; }

    // contain-intrinsic-size: "[auto] none|length" for both sides, or one
    // for the width and one for the height; the height alone for
    // contain-intrinsic-height. "auto" asks for the size last shown, which
    // a block has not had before its first layout: the length holds.
    void IntrinsicHeight(std::string_view v, THtStyle& s, bool heightOnly) const {
        std::string_view words[4];
        size_t n = Words4(v, words);
        // With "auto" left out, "auto 200px auto 300px" leaves 200px and 300px.
        std::vector<std::string_view> sizes; // the none or length of each side
        for (size_t k = 0; k < n; ++k)
            if (LowerCaseAscii(words[k]) != "auto") sizes.push_back(words[k]);
        // Refuses a value with more sizes than the property has sides, and one that is nothing but
        // "auto".
        if (sizes.empty() || sizes.size() > (heightOnly ? 1u : 2u)) return;
        // The height comes last; a single size stands for both sides and so is the height as well.
        std::string last = LowerCaseAscii(sizes.back());
        if (last == "none") {
            // -1 stands for no height given, which keeps it apart from a height of 0.
            s.IntrinsicHeight = -1;
            return;
        }
        THtLength l = ParseLength(last, false);
        double px = 0;
        if (l.Unit != THtLength::Percent && LengthPx(l, s.FontSize, s, u_, px) && px >= 0)
            s.IntrinsicHeight = std::min(RoundPx(px), 1000000);
    }

  private:
    // A reference, so the units must outlive the object; both functions below use it only within
    // their own call.
    const THtUnits& u_;
    bool marginSet_ = false;
};

} // namespace

// The first of two passes. It has to see an element's declarations before ApplyDeclaration does,
// because lengths in em, ex and ch there are worked out at once from s.FontSize and are not
// corrected if the size changes later. Other properties are ignored.
void ApplyFontSize(const THtDecl& d, THtStyle& s, const THtStyle& parent, const THtUnits& units) {
    std::string_view property = d.Property;
    if (property == "font-size") TProperties(units).FontSize(d.Value, s, parent);
    if (property == "font") TProperties(units).FontShorthand(d.Value, s, parent, true);
}

// The second pass, for everything but the font size. A new TProperties for each call makes the
// result speak of this declaration alone: true when it set a margin, even to 0 or auto.
bool ApplyDeclaration(const THtDecl& d, THtStyle& s, const THtStyle& parent,
                      const THtUnits& units) {
    TProperties p(units);
    p.Apply(d, s, parent);
    return p.MarginSet();
}
