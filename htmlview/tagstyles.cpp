// Tag styles (see tagstyles.h).
#include "htmlview/tagstyles.h"

#include <algorithm>
#include <cstdlib>

#include "base/ascii.h"
#include "htmlview/css.h"
#include "htmlview/properties.h"

namespace {

// The display of each tag before the rules; inline for the rest.
struct DisplayTable {
    THtDisplay Of[tgCount] = {};
    constexpr DisplayTable() {
        for (THtTagId t :
             {tgHtml,     tgBody,     tgP,       tgDiv, tgCenter,     tgH1,       tgH2,
              tgH3,       tgH4,       tgH5,      tgH6,  tgBlockquote, tgPre,      tgUl,
              tgOl,       tgDl,       tgDt,      tgDd,  tgHr,         tgAddress,  tgForm,
              tgMenu,     tgDir,      tgListing, tgXmp, tgPlaintext,  tgFieldset, tgNoscript,
              tgNoframes, tgFrameset, tgMulticol})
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
                           tgParam, tgOption, tgIframe, tgFrame, tgBgsound, tgEmbed, tgCol,
                           tgColgroup, tgApplet, tgObject, tgNoembed})
            Of[t] = dsNone;
    }
};
static_assert(dsInline == 0, "the table's zero fill is inline");
constexpr DisplayTable kDisplay;

// A list (definition lists too) within another takes no margin above or
// below, as browsers lay nested lists out.
bool InsideList(const THtNode& n) {
    constexpr THtTagSet kListLike = {tgUl, tgOl, tgDir, tgMenu, tgDl};
    for (const THtNode* p = n.Parent; p; p = p->Parent)
        if (kListLike.Has(p->TagId)) return true;
    return false;
}

// The sectioning and grouping elements of later HTML, which the tag list
// does not hold: blocks, as browsers show them.
bool LaterBlock(const std::string& tag) {
    static const char* const kBlocks[] = {"article", "aside",   "details", "figcaption", "figure",
                                          "footer",  "header",  "hgroup",  "main",       "nav",
                                          "search",  "section", "summary"};
    for (const char* b : kBlocks)
        if (tag == b) return true;
    return false;
}

} // namespace

void THtTagStyles::Mono(THtStyle& s) const {
    s.Mono = true;
    s.FontFace = def_.PreFontName;
}

void THtTagStyles::MonoSize(THtStyle& s, const THtStyle& parent) const {
    // Monospace text is 13px where the text around is 16px; text that is
    // monospace already (code in code) keeps its size.
    bool was = parent.Mono;
    Mono(s);
    if (!was) SetFontSize(s, s.FontSize * 13.0 / 16.0);
}

void THtTagStyles::Em(THtStyle& s, double top, double bottom) {
    emTop_ = top;
    emBottom_ = bottom;
    SplitPx(top * s.FontSize, s.MarginTop, s.MarginTopSub);
    SplitPx(bottom * s.FontSize, s.MarginBottom, s.MarginBottomSub);
}

void THtTagStyles::TagDefaults(const THtNode& n, THtStyle& s, const THtStyle& parent,
                               int listDepth) {
    emTop_ = emBottom_ = -1;
    THtTagId t = n.TagId;
    s.Display = kDisplay.Of[t];
    if (t == tgUnknown && n.Type == THtNode::nkElement && LaterBlock(n.Tag)) {
        s.Display = dsBlock;
        if (n.Tag == "figure") {
            Em(s, 1, 1);
            s.MarginLeft = s.MarginRight = 40;
        }
    }
    // The hidden attribute hides an element of any kind.
    if (!n.Attrs.empty() && n.Attr("hidden")) s.Display = dsNone;
    static const double kHeading[6][2] = {{2, .67},  {1.5, .83},  {1.17, 1},
                                          {1, 1.33}, {.83, 1.67}, {.67, 2.33}};
    switch (t) {
    case tgH1:
    case tgH2:
    case tgH3:
    case tgH4:
    case tgH5:
    case tgH6: {
        const double* h = kHeading[t - tgH1];
        SetFontSize(s, parent.FontSize * h[0]);
        s.Bold = true;
        Em(s, h[1], h[1]);
        break;
    }
    case tgBody:
        s.MarginTop = s.MarginBottom = s.MarginLeft = s.MarginRight = 8;
        break;
    case tgP:
        Em(s, 1, 1);
        break;
    case tgDl:
        if (!InsideList(n)) Em(s, 1, 1);
        break;
    case tgUl:
    case tgOl:
    case tgDir:
    case tgMenu:
        if (!InsideList(n)) Em(s, 1, 1);
        s.PaddingLeft = 40;
        if (t == tgOl)
            s.ListStyle = lsDecimal;
        else
            s.ListStyle = listDepth == 0 ? lsDisc : listDepth == 1 ? lsCircle : lsSquare;
        break;
    case tgDd:
        s.MarginLeft = 40;
        break;
    case tgBlockquote:
        Em(s, 1, 1);
        s.MarginLeft = s.MarginRight = 40;
        break;
    case tgPre:
    case tgListing:
    case tgXmp:
    case tgPlaintext:
        Em(s, 1, 1);
        MonoSize(s, parent);
        s.WhiteSpace = wsPre;
        break;
    case tgHr:
        Em(s, 0.5, 0.5);
        // A sunken 1px border all round, which a rule may replace.
        for (THtBorderSide& b : s.Border) {
            b.Width = 1;
            b.Shown = true;
        }
        break;
    case tgForm:
        SplitPx(s.FontSize, s.MarginBottom, s.MarginBottomSub);
        break;
    case tgCenter:
        s.Align = taCenter;
        break;
    case tgInput:
    case tgSelect:
    case tgButton:
    case tgTextarea:
        // Controls' own font, as browsers give it, whatever is around them.
        s.FontFace = t == tgTextarea ? def_.PreFontName : "Arial";
        s.Mono = t == tgTextarea;
        SetFontSize(s, 40.0 / 3);
        s.Bold = s.Italic = s.Underline = s.StrikeOut = false;
        s.Colour = 0x000000;
        break;
    case tgB:
    case tgStrong:
        s.Bold = true;
        break;
    case tgI:
    case tgEm:
    case tgCite:
    case tgVar:
    case tgDfn:
    case tgAddress:
        s.Italic = true;
        break;
    case tgU:
    case tgIns:
        s.Underline = true;
        break;
    case tgS:
    case tgStrike:
    case tgDel:
        s.StrikeOut = true;
        break;
    case tgTt:
    case tgCode:
    case tgKbd:
    case tgSamp:
        MonoSize(s, parent);
        break;
    case tgBig:
        SetFontSize(s, s.FontSize * 1.2);
        break;
    case tgSmall:
        SetFontSize(s, s.FontSize / 1.2);
        break;
    case tgSub:
    case tgSup:
        SetFontSize(s, s.FontSize * 0.83);
        s.BaselineShift +=
            t == tgSup ? RoundPx(parent.FontSize * 0.33) : -RoundPx(parent.FontSize * 0.2);
        break;
    case tgTh:
        s.Bold = true;
        s.Align = taCenter;
        break;
    case tgCaption:
        s.Align = taCenter;
        break;
    case tgNobr:
        s.WhiteSpace = wsNoWrap;
        break;
    case tgTable:
        // Tables start their text afresh, in the family around them but
        // at the page's size and weight (as browsers of the era did).
        s.Align = taLeft;
        SetFontSize(s, def_.FontSizePx);
        s.Bold = s.Italic = false;
        s.WhiteSpace = wsNormal;
        break;
    default:
        break;
    }
    if (s.Display == dsCell) s.VAlign = vaMiddle;
    if (t == tgA)
        if (const std::string* href = n.Attr("href")) {
            s.Link = static_cast<int>(out_.Links.size());
            out_.Links.push_back(*href);
            s.Colour = def_.IsVisited && def_.IsVisited(*href) ? visited_ : out_.LinkColour;
            s.LinkUnderline = true;
        }
}

void THtTagStyles::Attributes(const THtNode& n, THtStyle& s) const {
    constexpr THtTagSet kAligned = {tgP,     tgDiv,   tgH1,    tgH2,    tgH3, tgH4,
                                    tgH5,    tgH6,    tgTd,    tgTh,    tgTr, tgCaption,
                                    tgTbody, tgThead, tgTfoot, tgCenter};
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
    // The table's cellpadding is each cell's padding (1px without one),
    // which rules may change side by side.
    if (cell) {
        const THtNode* table = n.Parent;
        while (table && !table->Is(tgTable))
            table = table->Parent;
        long pad = 1;
        if (const std::string* v = table ? table->Attr("cellpadding") : nullptr) {
            char* end = nullptr;
            long k = std::strtol(v->c_str(), &end, 10);
            if (end != v->c_str()) pad = std::clamp(k, 0L, 1000L);
        }
        s.PaddingTop = s.PaddingRight = s.PaddingBottom = s.PaddingLeft = static_cast<int>(pad);
    }
    if (n.Attrs.empty()) return;
    THtColor c;
    if (kAligned.Has(t))
        if (const std::string* v = n.Attr("align")) s.Align = ReadAlign(*v, s.Align);
    if (cell)
        if (const std::string* v = n.Attr("valign")) s.VAlign = ReadVAlign(*v);
    if (kColoured.Has(t))
        if (const std::string* v = n.Attr("bgcolor"); v && ParseColour(*v, c))
            s.Background = c, s.HasBackground = true;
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
            if (width)
                s.MarginLeft = s.MarginRight = px;
            else
                s.MarginTop = s.MarginBottom = px, s.MarginTopSub = s.MarginBottomSub = 0;
        }
    }
    if (t == tgFont || t == tgBasefont) {
        if (const std::string* v = n.Attr("face"); v && !v->empty())
            s.FontFace = ReadFamily(*v, s.Mono);
        if (const std::string* v = n.Attr("color"); v && ParseColour(*v, c)) s.Colour = c;
        if (const std::string* v = n.Attr("size")) {
            char* end = nullptr;
            long k = std::strtol(v->c_str(), &end, 10);
            if (end != v->c_str()) {
                bool rel = !v->empty() && ((*v)[0] == '+' || (*v)[0] == '-');
                int level = static_cast<int>(std::clamp(rel ? 3 + k : k, -100L, 100L));
                SetFontSize(s, FontSizeForLevel(level) * def_.FontSizePx / 16.0);
                if (s.Mono) SetFontSize(s, s.FontSize * 13.0 / 16.0);
            }
        }
    }
    if (kListTyped.Has(t)) {
        if (const std::string* v = n.Attr("type")) {
            const std::string& ty = *v;
            if (ty == "1")
                s.ListStyle = lsDecimal;
            else if (ty == "a")
                s.ListStyle = lsLowerAlpha;
            else if (ty == "A")
                s.ListStyle = lsUpperAlpha;
            else if (ty == "i")
                s.ListStyle = lsLowerRoman;
            else if (ty == "I")
                s.ListStyle = lsUpperRoman;
            else if (LowerCaseAscii(ty) == "disc")
                s.ListStyle = lsDisc;
            else if (LowerCaseAscii(ty) == "circle")
                s.ListStyle = lsCircle;
            else if (LowerCaseAscii(ty) == "square")
                s.ListStyle = lsSquare;
        }
    }
}
