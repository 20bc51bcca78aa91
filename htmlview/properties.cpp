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
    v = std::clamp(v, -1e6, 1e6);
    if (!(v == v)) return 0;
    int i = static_cast<int>(v);
    double fraction = v - i; // exact at these magnitudes
    if (fraction >= 0.5)
        ++i;
    else if (fraction <= -0.5)
        --i;
    return i;
}

void SetFontSize(THtStyle& s, double px) {
    s.FontSize = std::clamp(px, 1.0, 400.0);
    s.FontSizePx = RoundPx(s.FontSize);
}

THtTextAlign ReadAlign(const std::string& v, THtTextAlign fallback) {
    std::string a = LowerCaseAscii(v);
    if (a == "left") return taLeft;
    if (a == "center" || a == "middle") return taCenter;
    if (a == "right") return taRight;
    if (a == "justify") return taJustify;
    return fallback;
}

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

std::string ReadFamily(const std::string& v, bool& mono) {
    std::vector<std::string> kept;
    std::string f;
    for (size_t i = 0; i <= v.size() && kept.size() < kMaxFamilies;) {
        size_t comma = v.find(',', i);
        if (comma == std::string::npos) comma = v.size();
        f.clear();
        for (size_t k = i; k < comma; ++k)
            if (v[k] != '"' && v[k] != '\'') f += v[k];
        i = comma + 1;
        size_t first = f.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        f = f.substr(first, f.find_last_not_of(' ') + 1 - first);
        std::string low = LowerCaseAscii(f);
        if (low == "serif")
            f = "Times New Roman";
        else if (low == "sans-serif")
            f = "Arial";
        else if (low == "monospace")
            f = "Courier New", mono = true;
        else if (low == "cursive")
            f = "Comic Sans MS";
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

// The properties of one declaration, and whether a margin was set.
class TProperties {
  public:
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
        if (low == "smaller")
            SetFontSize(s, parent.FontSize / 1.2);
        else if (low == "larger")
            SetFontSize(s, parent.FontSize * 1.2);
        THtLength l = ParseLength(low);
        double px = -1;
        if (l.Unit == THtLength::Px)
            px = l.Value;
        else if (l.Unit == THtLength::Em)
            px = l.Value * parent.FontSize;
        else if (l.Unit == THtLength::Percent)
            px = l.Value * parent.FontSize / 100;
        if (px > 0) SetFontSize(s, px);
    }

    // "font: [style] [weight] size[/line-height] family": the size (first
    // pass, sizeOnly) and then the rest.
    void FontShorthand(const std::string& v, THtStyle& s, const THtStyle& parent, bool sizeOnly) {
        size_t i = 0;
        bool bold = false, italic = false;
        while (i < v.size()) {
            while (i < v.size() && v[i] == ' ')
                ++i;
            size_t e = v.find(' ', i);
            if (e == std::string::npos) e = v.size();
            std::string word = LowerCaseAscii(v.substr(i, e - i));
            if (word == "italic" || word == "oblique")
                italic = true;
            else if (word == "bold" || word == "bolder" ||
                     (std::atoi(word.c_str()) >= 600 &&
                      word.find_first_not_of("0123456789") == std::string::npos))
                bold = true;
            else if (word == "normal" || word == "small-caps" || word == "lighter" ||
                     (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos)) {
            } else {
                // The size, then everything after it names the family.
                std::string size = word.substr(0, word.find('/'));
                if (sizeOnly) {
                    FontSize(size, s, parent);
                    return;
                }
                s.Bold = bold;
                s.Italic = italic;
                size_t slash = word.find('/');
                LineHeight(slash == std::string::npos ? "normal" : word.substr(slash + 1), s);
                if (e < v.size()) {
                    s.Mono = false;
                    s.FontFace = ReadFamily(v.substr(e + 1), s.Mono);
                }
                return;
            }
            i = e;
        }
    }

    // line-height: normal, a number, a length or a percentage of the font size.
    static void LineHeight(const std::string& v, THtStyle& s) {
        std::string low = LowerCaseAscii(v);
        if (low == "normal") {
            s.LineFactor = 0;
            s.LinePx = -1;
            return;
        }
        char* end = nullptr;
        double k = ReadNumber(low.c_str(), &end);
        if (end == low.c_str() || !(k >= 0 && k <= 1000)) return;
        bool bare = true;
        for (const char* q = end; *q; ++q)
            bare = bare && *q == ' ';
        if (bare) {
            if (k > 100) return;
            s.LineFactor = k;
            s.LinePx = k > 0 ? -1 : 0;
            return;
        }
        THtLength l = ParseLength(low);
        double px = l.Unit == THtLength::Px        ? l.Value
                    : l.Unit == THtLength::Em      ? l.Value * s.FontSize
                    : l.Unit == THtLength::Percent ? l.Value * s.FontSize / 100
                                                   : -1;
        if (px < 0) return;
        s.LineFactor = 0;
        s.LinePx = std::min(RoundPx(px), 10000);
    }

    int Length(std::string_view v, const THtStyle& s, bool& isAuto) {
        THtLength l = ParseLength(v);
        isAuto = l.Unit == THtLength::Auto;
        if (l.Unit == THtLength::Px) return RoundPx(l.Value);
        if (l.Unit == THtLength::Em) return RoundPx(l.Value * s.FontSize);
        return 0; // percentages of the width are not kept
    }

    void Margin(int side, std::string_view v, THtStyle& s) {
        marginSet_ = true;
        bool isAuto = false;
        int px = Length(v, s, isAuto);
        switch (side) {
        case 0:
            s.MarginTop = px;
            break;
        case 1:
            s.MarginRight = px, s.AutoRight = isAuto;
            break;
        case 2:
            s.MarginBottom = px;
            break;
        default:
            s.MarginLeft = px, s.AutoLeft = isAuto;
            break;
        }
    }

    void Apply(const THtDecl& d, THtStyle& s, const THtStyle& parent) {
        std::string_view p = d.Property; // compared with many literals
        const std::string& v = d.Value;
        THtColor c;
        if (p == "color") {
            if (ParseColour(v, c)) s.Colour = c;
        } else if (p == "background-image") {
            std::string url;
            if (ReadCssUrl(v, url))
                s.BackgroundPicture = url;
            else if (LowerCaseAscii(v) == "none")
                s.BackgroundPicture.clear();
        } else if (p == "background-color" || p == "background") {
            std::string low = LowerCaseAscii(v);
            if (low == "transparent") s.HasBackground = false;
            if (p == "background") {
                // The shorthand sets the picture too: the url in it, or none.
                std::string url;
                size_t at = low.find("url(");
                s.BackgroundPicture.clear();
                if (at != std::string::npos && ReadCssUrl(std::string_view(v).substr(at), url))
                    s.BackgroundPicture = url;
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
            FontShorthand(v, s, parent, false);
        } else if (p == "line-height") {
            LineHeight(v, s);
        } else if (p == "text-indent") {
            THtLength l = ParseLength(LowerCaseAscii(v));
            s.TextIndentPercent = 0;
            if (l.Unit == THtLength::Percent)
                s.TextIndent = 0, s.TextIndentPercent = std::clamp(l.Value, -100.0, 100.0);
            else if (l.Unit == THtLength::Px)
                s.TextIndent = std::clamp(RoundPx(l.Value), -10000, 10000);
            else if (l.Unit == THtLength::Em)
                s.TextIndent = std::clamp(RoundPx(l.Value * s.FontSize), -10000, 10000);
        } else if (p == "font-family") {
            s.Mono = false;
            s.FontFace = ReadFamily(v, s.Mono);
        } else if (p == "font-weight") {
            std::string low = LowerCaseAscii(v);
            int num = std::atoi(low.c_str());
            if (low == "bold" || low == "bolder" || num >= 600)
                s.Bold = true;
            else if (low == "normal" || low == "lighter" || (num > 0 && num < 600))
                s.Bold = false;
        } else if (p == "font-style") {
            std::string low = LowerCaseAscii(v);
            s.Italic = low == "italic" || low == "oblique";
        } else if (p == "text-align") {
            s.Align = ReadAlign(v, s.Align);
        } else if (p == "text-decoration") {
            std::string low = LowerCaseAscii(v);
            s.Underline = low.find("underline") != std::string::npos;
            s.StrikeOut = low.find("line-through") != std::string::npos;
            if (s.Link >= 0) s.LinkUnderline = s.Underline;
        } else if (p == "margin") {
            std::string_view parts[4];
            size_t count = 0;
            size_t i = 0;
            while (i < v.size() && count < 4) {
                while (i < v.size() && v[i] == ' ')
                    ++i;
                size_t e = v.find(' ', i);
                if (e == std::string::npos) e = v.size();
                if (e > i) parts[count++] = std::string_view(v).substr(i, e - i);
                i = e;
            }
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
            bool isAuto = false;
            (p == "padding-left" ? s.PaddingLeft : s.PaddingRight) =
                std::max(0, Length(v, s, isAuto));
        } else if (p == "display") {
            std::string low = LowerCaseAscii(v);
            if (low == "none")
                s.Display = dsNone;
            else if (low == "block")
                s.Display = dsBlock;
            else if (low == "inline")
                s.Display = dsInline;
            else if (low == "list-item")
                s.Display = dsListItem;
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

  private:
    bool marginSet_ = false;
};

} // namespace

void ApplyFontSize(const THtDecl& d, THtStyle& s, const THtStyle& parent) {
    std::string_view property = d.Property;
    if (property == "font-size") TProperties().FontSize(d.Value, s, parent);
    if (property == "font") TProperties().FontShorthand(d.Value, s, parent, true);
}

bool ApplyDeclaration(const THtDecl& d, THtStyle& s, const THtStyle& parent) {
    TProperties p;
    p.Apply(d, s, parent);
    return p.MarginSet();
}
