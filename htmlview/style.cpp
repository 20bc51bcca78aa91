// Style computation: the cascade, in one walk of the tree from the root
// down. Each element starts from what it inherits from its parent, then
// takes its tag's defaults and presentational attributes (tagstyles.h),
// then the declarations of the rules it matches (selectors.h) and of its
// style attribute, the important ones last, each applied by properties.h.
#include "htmlview/style.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "htmlview/css.h"
#include "htmlview/properties.h"
#include "htmlview/selectors.h"
#include "htmlview/tagstyles.h"

namespace {

constexpr THtTagSet kLists = {tgUl, tgOl, tgDir, tgMenu};

void Inherit(THtStyle& s, const THtStyle& p) {
    s.FontFace = p.FontFace;
    s.FontSizePx = p.FontSizePx;
    s.FontSize = p.FontSize;
    s.Bold = p.Bold;
    s.Italic = p.Italic;
    s.Underline = p.Underline;
    s.StrikeOut = p.StrikeOut;
    s.Mono = p.Mono;
    s.SmallCaps = p.SmallCaps;
    s.NoKerning = p.NoKerning;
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

// The rules of the page's sheets in order: its <style> elements and the
// sheets it links, with what they import, those for the screen only.
std::vector<THtRule> ReadRules(const THtDocument& doc, const THtStyleDefaults& d,
                               bool* sizeDependent) {
    std::vector<THtRule> rules;
    THtSheetContext cx;
    cx.Window = d.Window;
    cx.Standards = doc.Mode != hmQuirks;
    cx.SizeDependent = sizeDependent;
    cx.Import = d.SheetText;
    for (const THtSheetSource& sheet : doc.StyleSheets) {
        if (!MediaMatches(sheet.Media, d.Window, sizeDependent)) continue;
        if (sheet.Href.empty()) {
            cx.Base.clear();
            ParseStyleSheet(sheet.Text, rules, cx);
            continue;
        }
        std::string text;
        if (!d.SheetText || !d.SheetText(sheet.Href, text)) continue;
        cx.Base = sheet.Href;
        ParseStyleSheet(text, rules, cx);
    }
    return rules;
}

// The colour of visited links: the body's vlink, else the default.
THtColor VisitedColour(const THtDocument& doc, const THtStyleDefaults& d) {
    THtColor c = d.Visited;
    if (const std::string* v = doc.Body->Attr("vlink"); v && ParseColour(*v, c)) return c;
    return d.Visited;
}

size_t CountElements(const THtNode& n) {
    size_t k = 1;
    for (const auto& child : n.Children)
        if (child->Type == THtNode::nkElement) k += CountElements(*child);
    return k;
}

class Computer {
  public:
    Computer(THtDocument& doc, const THtStyleDefaults& d)
        : doc_(doc), def_(d),
          rules_(ReadRules(doc, d, &out_.SizeDependent), {d.IsVisited, doc.Mode == hmQuirks}),
          tags_(d, out_, VisitedColour(doc, d)) {
        units_.WindowWidth = d.Window.Width;
        units_.WindowHeight = d.Window.Height;
    }

    THtStyledDocument Run(std::vector<THtStyle> spare) {
        spare.clear();
        out_.Styles = std::move(spare);
        THtStyle root;
        root.FontFace = def_.FontName;
        SetFontSize(root, def_.FontSizePx);
        root.Colour = def_.Text;
        root.Display = dsBlock;
        out_.LinkColour = def_.Link;
        out_.Quirks = doc_.Mode == hmQuirks;
        out_.Strut = doc_.Mode == hmStandards;
        // The body's attributes colour the whole document.
        const THtNode* body = doc_.Body;
        THtColor c;
        if (const std::string* v = body->Attr("text"); v && ParseColour(*v, c)) root.Colour = c;
        if (const std::string* v = body->Attr("link"); v && ParseColour(*v, c)) out_.LinkColour = c;
        if (const std::string* v = body->Attr("bgcolor"); v && ParseColour(*v, c)) {
            out_.BodyBackground = c;
            out_.HasBodyBackground = true;
        }
        if (const std::string* v = body->Attr("background")) out_.BodyPicture = *v;
        // Room for every element up front: styles are made in place and
        // the parent's stays where it is while its children's are added.
        out_.Styles.reserve(CountElements(*doc_.Root));
        Walk(*doc_.Root, root, 0);
        // A background given to body or html by a rule paints the page.
        for (THtNode* n : {doc_.Root.get(), doc_.Body}) {
            THtStyle& s = out_.Styles[static_cast<size_t>(n->StyleIndex)];
            if (s.HasBackground) {
                out_.BodyBackground = s.Background;
                out_.HasBodyBackground = true;
                s.HasBackground = false;
            }
            if (!s.BackgroundPicture.empty()) out_.BodyPicture = std::move(s.BackgroundPicture);
            s.BackgroundPicture.clear();
        }
        return std::move(out_);
    }

  private:
    void Walk(THtNode& n, const THtStyle& parent, int listDepth) {
        n.StyleIndex = static_cast<int>(out_.Styles.size());
        THtStyle& s = out_.Styles.emplace_back();
        Inherit(s, parent);
        tags_.TagDefaults(n, s, parent, listDepth);
        tags_.Attributes(n, s);
        bool marginSet = Rules(n, s, parent);
        if (&n == doc_.Root.get()) units_.RootFont = s.FontSize;
        // Default margins in em follow a font size that a rule changed.
        if (!marginSet && tags_.EmTop() >= 0) {
            SplitPx(tags_.EmTop() * s.FontSize, s.MarginTop, s.MarginTopSub);
            SplitPx(tags_.EmBottom() * s.FontSize, s.MarginBottom, s.MarginBottomSub);
        }
        int depth = listDepth + (kLists.Has(n.TagId) ? 1 : 0);
        bool elements = false;
        for (const auto& child : n.Children)
            elements = elements || child->Type == THtNode::nkElement;
        if (!elements) return;
        for (size_t i = 0; i < n.Children.size(); ++i)
            n.Children[i]->Index = static_cast<uint32_t>(i); // for sibling selectors
        rules_.Descend(n);
        for (auto& child : n.Children)
            if (child->Type == THtNode::nkElement) Walk(*child, s, depth);
        rules_.Ascend();
    }

    // The declarations of the rules n matches and of its style attribute,
    // in the order they apply. True when one of them set a margin.
    bool Rules(const THtNode& n, THtStyle& s, const THtStyle& parent) {
        const std::string* styleAttr = n.Attrs.empty() ? nullptr : n.Attr("style");
        if (rules_.Empty() && !styleAttr) return false;
        const std::vector<const THtRule*>& matched = rules_.Matching(n);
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
        if (decls.empty()) return false;
        // Font size first, so that em lengths of the other properties use it.
        for (const THtDecl* d : decls)
            ApplyFontSize(*d, s, parent, units_);
        bool marginSet = false;
        for (const THtDecl* d : decls)
            marginSet = ApplyDeclaration(*d, s, parent, units_) || marginSet;
        return marginSet;
    }

    THtDocument& doc_;
    const THtStyleDefaults& def_;
    THtStyledDocument out_;
    THtRuleMatcher rules_;
    THtTagStyles tags_;                 // numbers the links into out_
    std::vector<const THtDecl*> decls_; // kept to spare an allocation per element
    THtUnits units_;
};

} // namespace

int FontSizeForLevel(int level) {
    static const int kSizes[7] = {10, 13, 16, 18, 24, 32, 48};
    return kSizes[std::clamp(level, 1, 7) - 1];
}

THtStyledDocument ComputeStyles(THtDocument& doc, const THtStyleDefaults& defaults,
                                std::vector<THtStyle> spare) {
    return Computer(doc, defaults).Run(std::move(spare));
}
