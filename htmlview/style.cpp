// Style computation: one recursive walk; rules are matched per element.
#include "htmlview/style.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "base/ascii.h"
#include "htmlview/css.h"

namespace {

constexpr THtTagSet kLists = {tgUl, tgOl, tgDir, tgMenu};

// The display of each tag before the rules; inline for the rest.
struct DisplayTable {
    THtDisplay Of[tgCount] = {};
    constexpr DisplayTable() {
        for (THtTagId t : {tgHtml, tgBody, tgP, tgDiv, tgCenter, tgH1, tgH2, tgH3, tgH4, tgH5, tgH6,
                           tgBlockquote, tgPre, tgUl, tgOl, tgDl, tgDt, tgDd, tgHr, tgAddress, tgForm,
                           tgMenu, tgDir, tgListing, tgXmp, tgPlaintext, tgFieldset, tgNoscript, tgNoframes, tgFrameset,
                           tgMulticol})
            Of[t] = dsBlock;
        Of[tgLi] = dsListItem;
        Of[tgTable] = dsTable;
        Of[tgTbody] = Of[tgThead] = Of[tgTfoot] = dsRowGroup;
        Of[tgTr] = dsRow;
        Of[tgTd] = Of[tgTh] = dsCell;
        Of[tgCaption] = dsCaption;
        // A map's areas are not shown, what else it holds is. Frames are
        // not shown either, so a frameset shows its noframes text.
        for (THtTagId t : {tgHead, tgTitle, tgStyle, tgScript, tgMeta, tgLink, tgBase, tgArea,
                           tgParam, tgSelect, tgOption, tgInput, tgTextarea, tgButton, tgIframe,
                           tgFrame, tgBgsound, tgEmbed, tgCol, tgColgroup, tgApplet,
                           tgObject, tgNoembed})
            Of[t] = dsNone;
    }
};
static_assert(dsInline == 0, "the table's zero fill is inline");
constexpr DisplayTable kDisplay;

// std::lround on the clamped value (halves away from zero), without the
// library call, which some C runtimes make slow. NaN, which the cascade
// never makes, reads as 0.
int Round(double v) {
    v = std::clamp(v, -1e6, 1e6);
    if (!(v == v)) return 0;
    int i = static_cast<int>(v);
    double fraction = v - i;  // exact at these magnitudes
    if (fraction >= 0.5) ++i;
    else if (fraction <= -0.5) --i;
    return i;
}

void SetSize(THtStyle& s, double px) {
    s.FontSize = std::clamp(px, 1.0, 400.0);
    s.FontSizePx = Round(s.FontSize);
}

THtTextAlign ReadAlign(const std::string& v, THtTextAlign fallback) {
    std::string a = LowerCaseAscii(v);
    if (a == "left") return taLeft;
    if (a == "center" || a == "middle") return taCenter;
    if (a == "right") return taRight;
    if (a == "justify") return taJustify;
    return fallback;
}

// Font family list: quotes dropped, generic names mapped to Windows fonts,
// each name once. Only the first few names are kept, and no name longer
// than a font's can be (the system's face names are under 32 characters):
// every element and every font of a page carries its list, and a page that
// names thousands of families would make each of them carry thousands.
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
        if (low == "serif") f = "Times New Roman";
        else if (low == "sans-serif") f = "Arial";
        else if (low == "monospace") f = "Courier New", mono = true;
        else if (low == "cursive") f = "Comic Sans MS";
        if (f.size() > kMaxFamilyName || std::find(kept.begin(), kept.end(), f) != kept.end()) continue;
        kept.push_back(f);
    }
    std::string out;
    for (const std::string& name : kept) {
        if (!out.empty()) out += ',';
        out += name;
    }
    return out;
}

class Computer {
public:
    Computer(THtDocument& doc, const THtStyleDefaults& d) : doc_(doc), def_(d) {
        for (const auto& sheet : doc.StyleSheets) ParseStyleSheet(sheet, rules_);
        none_.assign(rules_.size(), 0);
    }

    THtStyledDocument Run() {
        THtStyle root;
        root.FontFace = def_.FontName;
        SetSize(root, def_.FontSizePx);
        root.Colour = def_.Text;
        root.Display = dsBlock;
        out_.LinkColour = def_.Link;
        // The body's attributes colour the whole document.
        const THtNode* body = doc_.Body;
        THtColor c;
        if (const std::string* v = body->Attr("text"); v && ParseColour(*v, c)) root.Colour = c;
        if (const std::string* v = body->Attr("link"); v && ParseColour(*v, c)) out_.LinkColour = c;
        visitedColour_ = def_.Visited;
        if (const std::string* v = body->Attr("vlink"); v && ParseColour(*v, c)) visitedColour_ = c;
        if (const std::string* v = body->Attr("bgcolor"); v && ParseColour(*v, c)) {
            out_.BodyBackground = c;
            out_.HasBodyBackground = true;
        }
        if (const std::string* v = body->Attr("background")) out_.BodyPicture = *v;
        // Room for every element up front: styles are made in place and
        // the parent's stays where it is while its children's are added.
        out_.Styles.reserve(CountElements(*doc_.Root));
        Walk(*doc_.Root, root, 0);
        // A background colour given to body or html by a rule paints the page.
        for (THtNode* n : {doc_.Root.get(), doc_.Body}) {
            THtStyle& s = out_.Styles[static_cast<size_t>(n->StyleIndex)];
            if (s.HasBackground) {
                out_.BodyBackground = s.Background;
                out_.HasBodyBackground = true;
                s.HasBackground = false;
            }
        }
        return std::move(out_);
    }

private:
    static size_t CountElements(const THtNode& n) {
        size_t k = 1;
        for (const auto& child : n.Children)
            if (child->Type == THtNode::nkElement) k += CountElements(*child);
        return k;
    }

    void Walk(THtNode& n, const THtStyle& parent, int listDepth) {
        n.StyleIndex = static_cast<int>(out_.Styles.size());
        THtStyle& s = out_.Styles.emplace_back();
        Inherit(s, parent);
        emTop_ = emBottom_ = -1;
        marginSet_ = false;
        TagDefaults(n, s, parent, listDepth);
        Attributes(n, s);
        Rules(n, s, parent);
        // Default margins in em follow a font size that a rule changed.
        if (!marginSet_ && emTop_ >= 0) {
            s.MarginTop = Round(emTop_ * s.FontSize);
            s.MarginBottom = Round(emBottom_ * s.FontSize);
        }
        int depth = listDepth + (kLists.Has(n.TagId) ? 1 : 0);
        bool elements = false;
        for (const auto& child : n.Children) elements = elements || child->Type == THtNode::nkElement;
        if (!elements) return;
        Progress(n);
        ++level_;
        for (auto& child : n.Children)
            if (child->Type == THtNode::nkElement) Walk(*child, s, depth);
        --level_;
    }

    // Descendant selectors are matched from the root down: a node's
    // progress on a rule is how many of the rule's ancestor selectors, the
    // outermost first, the path from the root to it (itself included)
    // holds in order, taking each as early as it comes. A node then
    // matches a rule when it matches the subject and its parent's progress
    // is all of them: the one answer the walk up the ancestors would give,
    // without a walk up hundreds of them for each element and rule.
    const uint8_t* ParentProgress() const {
        return level_ > 0 && !rules_.empty() ? progress_[level_ - 1].data() : none_.data();
    }
    void Progress(const THtNode& n) {
        if (rules_.empty()) return;
        if (progress_.size() <= level_) progress_.resize(level_ + 1);
        std::vector<uint8_t>& mine = progress_[level_];
        mine.resize(rules_.size());
        const uint8_t* up = ParentProgress();
        for (size_t r = 0; r < rules_.size(); ++r) {
            const std::vector<THtSimpleSelector>& chain = rules_[r].Chain;
            uint8_t p = up[r];
            if (p + 1u < chain.size() && SimpleMatches(chain[p], n)) ++p;
            mine[r] = p;
        }
    }

    static void Inherit(THtStyle& s, const THtStyle& p) {
        s.FontFace = p.FontFace;
        s.FontSizePx = p.FontSizePx;
        s.FontSize = p.FontSize;
        s.Bold = p.Bold;
        s.Italic = p.Italic;
        s.Underline = p.Underline;
        s.StrikeOut = p.StrikeOut;
        s.Mono = p.Mono;
        s.BaselineShift = p.BaselineShift;
        s.Colour = p.Colour;
        s.Align = p.Align;
        s.LineFactor = p.LineFactor;
        s.LinePx = p.LinePx;
        s.TextIndent = p.TextIndent;
        s.TextIndentPercent = p.TextIndentPercent;
        s.WhiteSpace = p.WhiteSpace;
        s.ListStyle = p.ListStyle;
        s.Link = p.Link;
        s.LinkUnderline = p.LinkUnderline;
    }

    void Mono(THtStyle& s) {
        s.Mono = true;
        s.FontFace = def_.PreFontName;
    }

    void Em(THtStyle& s, double top, double bottom) {
        emTop_ = top;
        emBottom_ = bottom;
        s.MarginTop = Round(top * s.FontSize);
        s.MarginBottom = Round(bottom * s.FontSize);
    }

    void TagDefaults(const THtNode& n, THtStyle& s, const THtStyle& parent, int listDepth) {
        THtTagId t = n.TagId;
        s.Display = kDisplay.Of[t];
        static const double kHeading[6][2] = {{2, .67}, {1.5, .83}, {1.17, 1}, {1, 1.33}, {.83, 1.67}, {.67, 2.33}};
        switch (t) {
            case tgH1: case tgH2: case tgH3: case tgH4: case tgH5: case tgH6: {
                const double* h = kHeading[t - tgH1];
                SetSize(s, parent.FontSize * h[0]);
                s.Bold = true;
                Em(s, h[1], h[1]);
                break;
            }
            case tgBody: s.MarginTop = s.MarginBottom = s.MarginLeft = s.MarginRight = 8; break;
            case tgP: case tgDl: Em(s, 1, 1); break;
            case tgUl: case tgOl: case tgDir: case tgMenu:
                if (listDepth == 0) Em(s, 1, 1);
                s.PaddingLeft = 40;
                if (t == tgOl) s.ListStyle = lsDecimal;
                else s.ListStyle = listDepth == 0 ? lsDisc : listDepth == 1 ? lsCircle : lsSquare;
                break;
            case tgDd: s.MarginLeft = 40; break;
            case tgBlockquote:
                Em(s, 1, 1);
                s.MarginLeft = s.MarginRight = 40;
                break;
            case tgPre: case tgListing: case tgXmp: case tgPlaintext:
                Em(s, 1, 1);
                Mono(s);
                SetSize(s, s.FontSize * 13.0 / 16.0);
                s.WhiteSpace = wsPre;
                break;
            case tgHr: s.MarginTop = s.MarginBottom = 8; break;
            case tgForm: s.MarginBottom = Round(s.FontSize); break;
            case tgCenter: s.Align = taCenter; break;
            case tgB: case tgStrong: s.Bold = true; break;
            case tgI: case tgEm: case tgCite: case tgVar: case tgDfn: case tgAddress: s.Italic = true; break;
            case tgU: case tgIns: s.Underline = true; break;
            case tgS: case tgStrike: case tgDel: s.StrikeOut = true; break;
            case tgTt: case tgCode: case tgKbd: case tgSamp:
                Mono(s);
                SetSize(s, s.FontSize * 13.0 / 16.0);
                break;
            case tgBig: SetSize(s, s.FontSize * 1.2); break;
            case tgSmall: SetSize(s, s.FontSize / 1.2); break;
            case tgSub: case tgSup:
                SetSize(s, s.FontSize * 0.83);
                s.BaselineShift += t == tgSup ? Round(parent.FontSize * 0.33) : -Round(parent.FontSize * 0.2);
                break;
            case tgTh:
                s.Bold = true;
                s.Align = taCenter;
                break;
            case tgCaption: s.Align = taCenter; break;
            case tgNobr: s.WhiteSpace = wsNoWrap; break;
            case tgTable:
                // Tables start their text afresh, in the family around them but
                // at the page's size and weight (as browsers of the era did).
                s.Align = taLeft;
                SetSize(s, def_.FontSizePx);
                s.Bold = s.Italic = false;
                s.WhiteSpace = wsNormal;
                break;
            default: break;
        }
        if (s.Display == dsCell) s.VAlign = vaMiddle;
        if (t == tgA)
            if (const std::string* href = n.Attr("href")) {
                s.Link = static_cast<int>(out_.Links.size());
                out_.Links.push_back(*href);
                s.Colour = def_.IsVisited && def_.IsVisited(*href) ? visitedColour_ : out_.LinkColour;
                s.LinkUnderline = true;
            }
    }

    void Attributes(const THtNode& n, THtStyle& s) {
        constexpr THtTagSet kAligned = {tgP,  tgDiv, tgH1,      tgH2,    tgH3,    tgH4,    tgH5,    tgH6,
                                     tgTd, tgTh,  tgTr,      tgCaption, tgTbody, tgThead, tgTfoot, tgCenter};
        constexpr THtTagSet kColoured = {tgTable, tgTr, tgTd, tgTh, tgTbody, tgThead, tgTfoot};
        constexpr THtTagSet kPictured = {tgTable, tgTr, tgTd, tgTh};
        constexpr THtTagSet kListTyped = {tgUl, tgOl, tgLi, tgDir, tgMenu};
        THtTagId t = n.TagId;
        bool cell = t == tgTd || t == tgTh;
        // A cell takes its row's valign when it has none of its own.
        if (cell && !n.Attr("valign")) {
            const THtNode* tr = n.Parent;
            if (tr && tr->Is(tgTr))
                if (const std::string* rv = tr->Attr("valign")) s.VAlign = ReadVAlign(*rv);
        }
        if (n.Attrs.empty()) return;
        THtColor c;
        if (kAligned.Has(t))
            if (const std::string* v = n.Attr("align")) s.Align = ReadAlign(*v, s.Align);
        if (cell)
            if (const std::string* v = n.Attr("valign")) s.VAlign = ReadVAlign(*v);
        if (kColoured.Has(t))
            if (const std::string* v = n.Attr("bgcolor"); v && ParseColour(*v, c)) s.Background = c, s.HasBackground = true;
        if (kPictured.Has(t))
            if (const std::string* v = n.Attr("background"); v && !v->empty()) s.BackgroundPicture = *v;
        if (cell && n.Attr("nowrap")) s.WhiteSpace = wsNoWrap;
        if (t == tgBody) {
            // The page margins of the era's pages: marginwidth or leftmargin
            // for both sides, marginheight or topmargin for top and bottom,
            // the last one written winning (as browsers read them today).
            for (const THtAttr& a : n.Attrs) {
                bool width = a.Name == "marginwidth" || a.Name == "leftmargin";
                if (!width && a.Name != "marginheight" && a.Name != "topmargin") continue;
                char* end = nullptr;
                long k = std::strtol(a.Value.c_str(), &end, 10);
                if (end == a.Value.c_str() || k < 0) continue;
                int px = static_cast<int>(std::min(k, 10000L));
                if (width) s.MarginLeft = s.MarginRight = px;
                else s.MarginTop = s.MarginBottom = px;
            }
        }
        if (t == tgFont || t == tgBasefont) {
            if (const std::string* v = n.Attr("face"); v && !v->empty()) s.FontFace = ReadFamily(*v, s.Mono);
            if (const std::string* v = n.Attr("color"); v && ParseColour(*v, c)) s.Colour = c;
            if (const std::string* v = n.Attr("size")) {
                char* end = nullptr;
                long k = std::strtol(v->c_str(), &end, 10);
                if (end != v->c_str()) {
                    bool rel = !v->empty() && ((*v)[0] == '+' || (*v)[0] == '-');
                    int level = static_cast<int>(std::clamp(rel ? 3 + k : k, -100L, 100L));
                    SetSize(s, FontSizeForLevel(level) * def_.FontSizePx / 16.0);
                    if (s.Mono) SetSize(s, s.FontSize * 13.0 / 16.0);
                }
            }
        }
        if (kListTyped.Has(t)) {
            if (const std::string* v = n.Attr("type")) {
                const std::string& ty = *v;
                if (ty == "1") s.ListStyle = lsDecimal;
                else if (ty == "a") s.ListStyle = lsLowerAlpha;
                else if (ty == "A") s.ListStyle = lsUpperAlpha;
                else if (ty == "i") s.ListStyle = lsLowerRoman;
                else if (ty == "I") s.ListStyle = lsUpperRoman;
                else if (LowerCaseAscii(ty) == "disc") s.ListStyle = lsDisc;
                else if (LowerCaseAscii(ty) == "circle") s.ListStyle = lsCircle;
                else if (LowerCaseAscii(ty) == "square") s.ListStyle = lsSquare;
            }
        }
    }

    static THtVAlign ReadVAlign(const std::string& v) {
        std::string a = LowerCaseAscii(v);
        if (a == "top") return vaTop;
        if (a == "bottom") return vaBottom;
        if (a == "baseline") return vaBaseline;
        return vaMiddle;
    }

    void Rules(const THtNode& n, THtStyle& s, const THtStyle& parent) {
        const std::string* styleAttr = n.Attrs.empty() ? nullptr : n.Attr("style");
        if (rules_.empty() && !styleAttr) return;
        std::vector<const THtRule*>& matched = matched_;
        matched.clear();
        const uint8_t* up = ParentProgress();
        for (size_t r = 0; r < rules_.size(); ++r) {
            const std::vector<THtSimpleSelector>& chain = rules_[r].Chain;
            if (up[r] + 1u == chain.size() && SimpleMatches(chain.back(), n)) matched.push_back(&rules_[r]);
        }
        // Orders are unique, so the sort needs no stability (and no buffer).
        std::sort(matched.begin(), matched.end(), [](const THtRule* a, const THtRule* b) {
            return a->Specificity != b->Specificity ? a->Specificity < b->Specificity : a->Order < b->Order;
        });
        // Past a few dozen rules on one element only the weightiest count.
        constexpr size_t kMaxMatched = 64;
        if (matched.size() > kMaxMatched) matched.erase(matched.begin(), matched.end() - kMaxMatched);
        std::vector<const THtDecl*>& decls = decls_;
        decls.clear();
        std::vector<THtDecl> inlineDecls;
        if (styleAttr) inlineDecls = ParseDeclarations(*styleAttr);
        for (int important = 0; important < 2; ++important) {
            for (const THtRule* r : matched)
                for (const auto& d : r->Decls)
                    if (d.Important == (important == 1)) decls.push_back(&d);
            for (const auto& d : inlineDecls)
                if (d.Important == (important == 1)) decls.push_back(&d);
        }
        if (decls.empty()) return;
        // Font size first, so that em lengths of the other properties use it.
        for (const THtDecl* d : decls) {
            std::string_view property = d->Property;
            if (property == "font-size") FontSize(d->Value, s, parent);
            if (property == "font") FontShorthand(d->Value, s, parent, true);
        }
        for (const THtDecl* d : decls) Apply(*d, s, parent);
    }

    void FontSize(const std::string& v, THtStyle& s, const THtStyle& parent) {
        static const std::pair<const char*, int> kKeywords[] = {
            {"xx-small", 9}, {"x-small", 10}, {"small", 13}, {"medium", 16},
            {"large", 18},   {"x-large", 24}, {"xx-large", 32}};
        std::string low = LowerCaseAscii(v);
        for (const auto& [k, px] : kKeywords)
            if (low == k) {
                SetSize(s, px);
                return;
            }
        if (low == "smaller") SetSize(s, parent.FontSize / 1.2);
        else if (low == "larger") SetSize(s, parent.FontSize * 1.2);
        THtLength l = ParseLength(low);
        double px = -1;
        if (l.Unit == THtLength::Px) px = l.Value;
        else if (l.Unit == THtLength::Em) px = l.Value * parent.FontSize;
        else if (l.Unit == THtLength::Percent) px = l.Value * parent.FontSize / 100;
        if (px > 0) SetSize(s, px);
    }

    // "font: [style] [weight] size[/line-height] family": the size (first
    // pass, sizeOnly) and then the rest.
    void FontShorthand(const std::string& v, THtStyle& s, const THtStyle& parent, bool sizeOnly) {
        size_t i = 0;
        bool bold = false, italic = false;
        while (i < v.size()) {
            while (i < v.size() && v[i] == ' ') ++i;
            size_t e = v.find(' ', i);
            if (e == std::string::npos) e = v.size();
            std::string word = LowerCaseAscii(v.substr(i, e - i));
            if (word == "italic" || word == "oblique") italic = true;
            else if (word == "bold" || word == "bolder" || (std::atoi(word.c_str()) >= 600 && word.find_first_not_of("0123456789") == std::string::npos)) bold = true;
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
        for (const char* q = end; *q; ++q) bare = bare && *q == ' ';
        if (bare) {
            if (k > 100) return;
            s.LineFactor = k;
            s.LinePx = k > 0 ? -1 : 0;
            return;
        }
        THtLength l = ParseLength(low);
        double px = l.Unit == THtLength::Px ? l.Value
                    : l.Unit == THtLength::Em ? l.Value * s.FontSize
                    : l.Unit == THtLength::Percent ? l.Value * s.FontSize / 100
                                                   : -1;
        if (px < 0) return;
        s.LineFactor = 0;
        s.LinePx = std::min(Round(px), 10000);
    }

    int Length(std::string_view v, const THtStyle& s, bool& isAuto) {
        THtLength l = ParseLength(v);
        isAuto = l.Unit == THtLength::Auto;
        if (l.Unit == THtLength::Px) return Round(l.Value);
        if (l.Unit == THtLength::Em) return Round(l.Value * s.FontSize);
        return 0;  // percentages of the width are not kept
    }

    void Margin(int side, std::string_view v, THtStyle& s) {
        marginSet_ = true;
        bool isAuto = false;
        int px = Length(v, s, isAuto);
        switch (side) {
            case 0: s.MarginTop = px; break;
            case 1: s.MarginRight = px, s.AutoRight = isAuto; break;
            case 2: s.MarginBottom = px; break;
            default: s.MarginLeft = px, s.AutoLeft = isAuto; break;
        }
    }

    void Apply(const THtDecl& d, THtStyle& s, const THtStyle& parent) {
        std::string_view p = d.Property;  // compared with many literals
        const std::string& v = d.Value;
        THtColor c;
        if (p == "color") {
            if (ParseColour(v, c)) s.Colour = c;
        } else if (p == "background-color" || p == "background") {
            std::string low = LowerCaseAscii(v);
            if (low == "transparent") s.HasBackground = false;
            size_t i = 0;
            while (i < v.size()) {  // the first word that is a colour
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
            if (l.Unit == THtLength::Percent) s.TextIndent = 0, s.TextIndentPercent = std::clamp(l.Value, -100.0, 100.0);
            else if (l.Unit == THtLength::Px) s.TextIndent = std::clamp(Round(l.Value), -10000, 10000);
            else if (l.Unit == THtLength::Em) s.TextIndent = std::clamp(Round(l.Value * s.FontSize), -10000, 10000);
        } else if (p == "font-family") {
            s.Mono = false;
            s.FontFace = ReadFamily(v, s.Mono);
        } else if (p == "font-weight") {
            std::string low = LowerCaseAscii(v);
            int num = std::atoi(low.c_str());
            if (low == "bold" || low == "bolder" || num >= 600) s.Bold = true;
            else if (low == "normal" || low == "lighter" || (num > 0 && num < 600)) s.Bold = false;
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
                while (i < v.size() && v[i] == ' ') ++i;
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
        } else if (p == "margin-top") Margin(0, v, s);
        else if (p == "margin-right") Margin(1, v, s);
        else if (p == "margin-bottom") Margin(2, v, s);
        else if (p == "margin-left") Margin(3, v, s);
        else if (p == "padding-left" || p == "padding-right") {
            bool isAuto = false;
            (p == "padding-left" ? s.PaddingLeft : s.PaddingRight) = std::max(0, Length(v, s, isAuto));
        } else if (p == "display") {
            std::string low = LowerCaseAscii(v);
            if (low == "none") s.Display = dsNone;
            else if (low == "block") s.Display = dsBlock;
            else if (low == "inline") s.Display = dsInline;
            else if (low == "list-item") s.Display = dsListItem;
        } else if (p == "white-space") {
            std::string low = LowerCaseAscii(v);
            if (low == "pre") s.WhiteSpace = wsPre;
            else if (low == "nowrap") s.WhiteSpace = wsNoWrap;
            else if (low == "pre-wrap") s.WhiteSpace = wsPreWrap;
            else if (low == "normal") s.WhiteSpace = wsNormal;
        } else if (p == "list-style-type" || p == "list-style") {
            std::string low = LowerCaseAscii(v);
            static const std::pair<const char*, THtListStyle> kTypes[] = {
                {"disc", lsDisc}, {"circle", lsCircle}, {"square", lsSquare}, {"decimal", lsDecimal},
                {"lower-alpha", lsLowerAlpha}, {"upper-alpha", lsUpperAlpha},
                {"lower-roman", lsLowerRoman}, {"upper-roman", lsUpperRoman}, {"none", lsNone}};
            for (const auto& [k, ls] : kTypes)
                if (low.find(k) != std::string::npos) s.ListStyle = ls;
        }
    }

    THtDocument& doc_;
    const THtStyleDefaults& def_;
    std::vector<THtRule> rules_;
    // Scratch lists of Rules, kept to spare an allocation per element.
    std::vector<const THtRule*> matched_;
    std::vector<const THtDecl*> decls_;
    // Progress on each rule of the nodes on the path being walked, by
    // their depth below the root; none_ for the root's parent.
    std::vector<std::vector<uint8_t>> progress_;
    std::vector<uint8_t> none_;
    size_t level_ = 0;
    THtStyledDocument out_;
    THtColor visitedColour_ = 0;
    double emTop_ = -1, emBottom_ = -1;  // the tag's default margins, in em
    bool marginSet_ = false;
};

}  // namespace

int FontSizeForLevel(int level) {
    static const int kSizes[7] = {10, 13, 16, 18, 24, 32, 48};
    return kSizes[std::clamp(level, 1, 7) - 1];
}

THtStyledDocument ComputeStyles(THtDocument& doc, const THtStyleDefaults& defaults) {
    return Computer(doc, defaults).Run();
}
