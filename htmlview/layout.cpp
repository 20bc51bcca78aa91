// Block flow, and the narrowest and widest widths of content.
//
// The engine walks the tree once per formatting context. Inline content is
// gathered into atoms until a block starts or the block ends, and then
// broken into lines (lines.cpp). Margins collapse by carrying the larger of
// two adjoining margins as "pending" until content is placed. Measuring a
// node's widths (for table cells) gathers the same atoms by the same walk
// of inline content, so that a cell is measured as it will be laid out.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "base/ascii.h"
#include "htmlview/layout_engine.h"
#include "htmlview/properties.h"

namespace {

std::string Roman(int n, bool upper) {
    static const std::pair<int, const char*> kParts[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    if (n <= 0 || n >= 4000) return std::to_string(n);
    std::string r;
    for (const auto& [v, s] : kParts)
        while (n >= v)
            r += s, n -= v;
    return upper ? UpperCaseAscii(r) : r;
}

std::string Alpha(int n, bool upper) {
    if (n <= 0) return std::to_string(n);
    std::string r;
    while (n > 0) {
        --n;
        r.insert(r.begin(), static_cast<char>((upper ? 'A' : 'a') + n % 26));
        n /= 26;
    }
    return r;
}

// About how many items a subtree lays out into: one per word and one per
// element, a cell's frame and backgrounds more, so that the list is sized
// once instead of grown by copying. A guess too low costs one growth.
size_t ItemEstimate(const THtNode& n, const THtStyledDocument& st) {
    if (n.Type == THtNode::nkText) {
        // A word and its space take five bytes or more in most text.
        return n.Text.size() / 5 + 1;
    }
    size_t k = 1;
    if (n.StyleIndex >= 0 && static_cast<size_t>(n.StyleIndex) < st.Styles.size()) {
        THtDisplay d = st.Styles[static_cast<size_t>(n.StyleIndex)].Display;
        if (d == dsCell || d == dsTable) k += 5;
    }
    for (const auto& c : n.Children)
        k += ItemEstimate(*c, st);
    return k;
}

// The summary a details element shows, which takes the disclosure marker.
bool IsDetailsSummary(const THtNode& n) {
    if (!n.Is("summary") || !n.Parent || !n.Parent->Is("details")) return false;
    for (const auto& c : n.Parent->Children)
        if (c->Is("summary")) return c.get() == &n;
    return false;
}

} // namespace

THtFontSpec FontSpecOf(const THtStyle& s) {
    THtFontSpec f;
    f.Face = s.FontFace;
    f.SizePx = std::clamp(s.FontSizePx, 1, 400);
    f.Size = std::clamp(s.FontSize, 1.0, 400.0);
    f.Bold = s.Bold;
    f.Italic = s.Italic;
    f.Underline = s.Underline;
    f.StrikeOut = s.StrikeOut;
    f.Kerning = !s.NoKerning;
    return f;
}

int AttrInt(const THtNode& n, const char* name, int fallback) {
    const std::string* v = n.Attr(name);
    if (!v) return fallback;
    char* end = nullptr;
    long k = std::strtol(v->c_str(), &end, 10);
    if (end == v->c_str()) return fallback;
    return static_cast<int>(std::clamp(k, -100000L, 100000L));
}

void PictureBox(const THtNode& img, const THtPictureInfo& pic, int available, int& w, int& h) {
    auto dim = [&](const char* name, int whole) {
        const std::string* v = img.Attr(name);
        if (!v) return -1;
        char* end = nullptr;
        double d = std::strtod(v->c_str(), &end);
        if (end == v->c_str() || !(d >= 0 && d < 100000)) return -1;
        if (*end == '%') return whole > 0 ? static_cast<int>(d * whole / 100) : -1;
        return static_cast<int>(d);
    };
    w = dim("width", available);
    h = dim("height", 0);
    if (pic.Id >= 0 && pic.Width > 0 && pic.Height > 0) {
        if (w < 0 && h < 0)
            w = pic.Width, h = pic.Height;
        else if (w < 0)
            w = static_cast<int>(static_cast<long long>(pic.Width) * h / pic.Height);
        else if (h < 0)
            h = static_cast<int>(static_cast<long long>(pic.Height) * w / pic.Width);
    }
    w = std::clamp(w, -1, htMaxPictureSide);
    h = std::clamp(h, -1, htMaxPictureSide);
}

const THtStyle& THtLayoutEngine::StyleOf(const THtNode& n) const {
    const THtNode* e = n.Type == THtNode::nkText ? n.Parent : &n;
    return st_.Styles[static_cast<size_t>(e->StyleIndex)];
}

int THtLayoutEngine::FontOf(const THtStyle& s) {
    // Styles of the document are asked for again and again: remember their fonts.
    size_t index = static_cast<size_t>(&s - st_.Styles.data());
    bool ours = &s >= st_.Styles.data() && index < st_.Styles.size();
    if (ours) {
        if (styleFonts_.size() != st_.Styles.size()) styleFonts_.assign(st_.Styles.size(), -1);
        if (styleFonts_[index] >= 0) return styleFonts_[index];
        // Most styles have the font of the style asked for before (a
        // parent's, a sibling's): the same key, found without building it.
        const THtStyle* p = lastFontStyle_;
        if (p && p->Bold == s.Bold && p->Italic == s.Italic && p->Underline == s.Underline &&
            p->StrikeOut == s.StrikeOut &&
            static_cast<int>(p->FontSize * 64) == static_cast<int>(s.FontSize * 64) &&
            p->FontFace == s.FontFace)
            return styleFonts_[index] = styleFonts_[static_cast<size_t>(p - st_.Styles.data())];
    }
    // The key is built in a buffer kept from call to call: no allocation
    // unless the font is new.
    std::string& key = fontKey_;
    key.assign(s.FontFace);
    key += '|';
    char size[16];
    auto [end, ec] = std::to_chars(size, size + sizeof size, static_cast<int>(s.FontSize * 64));
    key.append(size, ec == std::errc() ? end : size);
    if (s.Bold) key += 'b';
    if (s.Italic) key += 'i';
    if (s.Underline) key += 'u';
    if (s.StrikeOut) key += 's';
    auto it = fonts_.find(key);
    int f = it != fonts_.end() ? it->second : host_.Font(FontSpecOf(s));
    if (it == fonts_.end()) fonts_.emplace(key, f);
    if (ours) {
        styleFonts_[index] = f;
        lastFontStyle_ = &s;
    }
    return f;
}

THtFontMetrics THtLayoutEngine::FontMetrics(int f) {
    if (f < 0) return host_.Metrics(f);
    size_t k = static_cast<size_t>(f);
    if (k >= metrics_.size()) {
        metrics_.resize(k + 1);
        haveMetrics_.resize(k + 1, false);
    }
    if (!haveMetrics_[k]) {
        metrics_[k] = host_.Metrics(f);
        haveMetrics_[k] = true;
    }
    return metrics_[k];
}

void THtLayoutEngine::LineExtent(const THtStyle& s, int font, int& above, int& below) {
    THtFontMetrics m = FontMetrics(font);
    above = m.Ascent;
    below = m.Descent;
    int line =
        s.LineFactor > 0 ? static_cast<int>(std::lround(s.LineFactor * s.FontSize)) : s.LinePx;
    if (line < 0) return;
    int leading = line - (m.Ascent + m.Descent);
    above += leading / 2;
    below += leading - leading / 2;
}

std::vector<THtAtom> THtLayoutEngine::TakeAtoms() {
    if (atomPool_.empty()) {
        std::vector<THtAtom> v;
        v.reserve(64);
        return v;
    }
    std::vector<THtAtom> v = std::move(atomPool_.back());
    atomPool_.pop_back();
    return v;
}

void THtLayoutEngine::GiveAtoms(std::vector<THtAtom>&& atoms) {
    atoms.clear();
    atomPool_.push_back(std::move(atoms));
}

void THtLayoutEngine::Anchor(const THtNode& n, int y, THtDisplayList& out) {
    if (const std::string* v = n.Attr("id"); v && !v->empty()) out.Anchors.emplace(*v, y);
    if (n.Is("a"))
        if (const std::string* v = n.Attr("name"); v && !v->empty()) out.Anchors.emplace(*v, y);
}

template <class TBlock>
void THtLayoutEngine::InlineWalk(const THtNode& n, Inline& in, const TBlock& block) {
    bool first = true;
    // A closed details element shows its first summary alone.
    bool closed = n.Is("details") && !n.Attr("open"), summarySeen = false;
    for (const auto& child : n.Children) {
        const THtNode& c = *child;
        if (closed) {
            if (summarySeen || !c.Is("summary")) continue;
            summarySeen = true;
        }
        if (c.Type == THtNode::nkText) {
            size_t from = in.Atoms.size();
            Text(c.Text, StyleOf(n), in, first && n.Is("pre"));
            for (size_t k = from; k < in.Atoms.size(); ++k)
                in.Atoms[k].Node = &c;
            first = false;
            continue;
        }
        first = false;
        const THtStyle& s = StyleOf(c);
        if (s.Display == dsNone) continue;
        if (s.Position == psAbsolute || s.Position == psFixed) {
            if (!measuring_) outOfFlow_.push_back(&c);
            continue;
        }
        if (s.Display == dsInline) {
            if (c.Is("br")) {
                // Measuring passes over the clearing: it moves what follows
                // down, which changes no width.
                THtAtom b;
                b.Type = THtAtom::Break;
                b.Style = &s;
                std::string clear = c.LowerAttr("clear");
                b.Clear = static_cast<uint8_t>(clear == "left"                       ? 1
                                               : clear == "right"                    ? 2
                                               : (clear == "all" || clear == "both") ? 3
                                                                                     : 0);
                in.Atoms.push_back(b);
                in.LastSpace = true;
                in.Column = 0;
            } else if (c.Is("img")) {
                Image(c, s, in);
            } else if (IsControl(c)) {
                Control(c, s, in);
            } else {
                if (c.Attr("id") || (c.Is("a") && c.Attr("name"))) {
                    THtAtom a;
                    a.Type = THtAtom::Anchor;
                    a.Style = &s;
                    a.Node = &c;
                    in.Atoms.push_back(a);
                }
                // Margins, borders and padding across, before and after
                // the content; an inline block as wide as it says.
                int lead = std::max(0, s.MarginLeft) + s.Border[3].Drawn() + s.PaddingLeft;
                int trail = s.PaddingRight + s.Border[1].Drawn() + std::max(0, s.MarginRight);
                if (lead > 0) InlineSpacer(s, lead, in);
                size_t from = in.Atoms.size();
                InlineWalk(c, in, block);
                if (s.InlineBlock && s.Width.Px >= 0) {
                    int content = 0;
                    for (size_t k = from; k < in.Atoms.size(); ++k)
                        content += in.Atoms[k].Width + in.Atoms[k].SpaceWidth;
                    trail += std::max(0, s.Width.Px - content);
                }
                if (trail > 0) InlineSpacer(s, trail, in);
            }
            continue;
        }
        block(c, s);
        in.LastSpace = true;
        in.Column = 0;
    }
}

void THtLayoutEngine::InlineSpacer(const THtStyle& s, int width, Inline& in) {
    // Room without text, which sticks to the content it edges: the line
    // breaks before it or after it, as at the space around the box.
    THtAtom& a = in.Atoms.emplace_back();
    a.Style = &s;
    a.Font = FontOf(s);
    a.Width = std::min(width, 100000);
}

void THtLayoutEngine::BlockChildren(const THtNode& block, THtFlow& flow, THtDisplayList& out,
                                    THtFloats& floats) {
    int saved = width_;
    width_ = flow.Right - flow.Left;
    Inline in;
    in.Atoms = TakeAtoms();
    if (IsDetailsSummary(block)) {
        // The disclosure triangle and its space start the summary's first
        // line, as browsers give it: 17px of a 16px font.
        THtAtom& m = in.Atoms.emplace_back();
        m.Style = &StyleOf(block);
        m.Font = FontOf(*m.Style);
        m.Width = RoundPx(m.Style->FontSize * 17 / 16);
        m.Disclosure = block.Parent->Attr("open") ? 2 : 1;
    }
    InlineWalk(block, in, [&](const THtNode& c, const THtStyle&) {
        // A block inside inline content ends the lines so far.
        Flush(in, block, flow, out, floats);
        Block(c, flow, out, floats);
        flow.FirstLine = false;
    });
    Flush(in, block, flow, out, floats);
    // A closed details element's hidden contents still take an empty box
    // after the summary, which keeps the summary's margin from collapsing
    // with what follows.
    if (block.Is("details") && !block.Attr("open")) flow.Settle();
    GiveAtoms(std::move(in.Atoms));
    width_ = saved;
}

int THtLayoutEngine::Counter(const THtNode& li) {
    auto it = counters_.find(&li);
    if (it != counters_.end()) return it->second;
    const THtNode* list = li.Parent;
    int n = list ? AttrInt(*list, "start", 1) - 1 : 0;
    if (list)
        for (const auto& c : list->Children)
            if (c->Is("li")) {
                n = c->Attr("value") ? AttrInt(*c, "value", n + 1) : n + 1;
                counters_[c.get()] = n;
            }
    it = counters_.find(&li);
    return it == counters_.end() ? 1 : it->second;
}

std::string THtLayoutEngine::Marker(const THtNode& li, const THtStyle& s) {
    switch (s.ListStyle) {
    case lsNone:
    case lsDisc:
    case lsCircle:
    case lsSquare:
        return "";
    case lsDecimal:
        return std::to_string(Counter(li)) + ".";
    case lsLowerAlpha:
        return Alpha(Counter(li), false) + ".";
    case lsUpperAlpha:
        return Alpha(Counter(li), true) + ".";
    case lsLowerRoman:
        return Roman(Counter(li), false) + ".";
    case lsUpperRoman:
        return Roman(Counter(li), true) + ".";
    }
    return "";
}

void THtLayoutEngine::Block(const THtNode& n, THtFlow& flow, THtDisplayList& out,
                            THtFloats& floats) {
    const THtStyle& s = StyleOf(n);
    if (s.Display == dsTable) {
        Table(n, flow, out, floats);
        return;
    }
    if (n.Is("hr")) {
        Rule(n, flow, out, floats);
        return;
    }
    flow.Collapse(s.MarginTop, s.MarginTopSub);
    int bt = s.Border[0].Drawn(), br = s.Border[1].Drawn(), bb = s.Border[2].Drawn(),
        bl = s.Border[3].Drawn();
    // The border box across: inside the margins, or as wide as width,
    // min-width and max-width make the content, auto margins sharing the rest.
    int boxLeft = flow.Left + s.MarginLeft, boxRight = flow.Right - s.MarginRight;
    if (s.Width.Set() || s.MinWidth.Set() || s.MaxWidth.Set()) {
        int whole = flow.Right - flow.Left;
        int extra = bl + br + s.PaddingLeft + s.PaddingRight;
        int room = std::max(0, boxRight - boxLeft - extra);
        int content = s.Width.Set() ? s.Width.Of(whole) : room;
        if (s.MaxWidth.Set()) content = std::min(content, s.MaxWidth.Of(whole));
        if (s.MinWidth.Set()) content = std::max(content, s.MinWidth.Of(whole));
        content = std::max(content, 0);
        if (content != room) {
            int spare = std::max(0, room - content);
            if (s.AutoLeft && s.AutoRight)
                boxLeft += spare / 2;
            else if (s.AutoLeft)
                boxLeft += spare;
            boxRight = boxLeft + content + extra;
        }
    }
    // A border or padding above keeps the margins apart, as does a block
    // that may skip its contents (it contains their layout).
    bool contained = s.ContentVisibility != cvVisible;
    bool boxedTop = bt + s.PaddingTop > 0 || contained;
    if (boxedTop) flow.Settle();
    int boxTop = flow.Y;
    THtFlow child;
    child.Left = boxLeft + bl + s.PaddingLeft;
    child.Right = std::max(child.Left, boxRight - br - s.PaddingRight);
    child.Y = flow.Y;
    child.Sub = flow.Sub;
    if (boxedTop) child.Advance(bt + s.PaddingTop, s.PaddingTopSub);
    child.Pending = boxedTop ? 0 : flow.Pending;
    child.PendingSub = boxedTop ? 0 : flow.PendingSub;
    child.AtTop = !boxedTop && flow.AtTop;
    // A background goes under everything the block places; its top is
    // where the first of that lands, as margins collapse through the block.
    bool picture = !s.BackgroundPicture.empty() && s.Display != dsInline;
    size_t bg = out.Items.size();
    if (s.HasBackground) out.Items.emplace_back();
    if (picture) out.Items.emplace_back();
    size_t content = out.Items.size();
    size_t outOfFlow = OutOfFlowMark();
    Anchor(n, child.AtTop ? child.Y : child.Y + child.Pending, out);
    if (s.Display == dsListItem) {
        marker_.Active = true;
        marker_.Text = Marker(n, s);
        marker_.Style = &s;
        marker_.ContentLeft = child.Left;
    }
    if (s.ContentVisibility != cvHidden) BlockChildren(n, child, out, floats);
    if (s.Display == dsListItem) marker_.Active = false;
    if (s.ContentVisibility == cvHidden) {
        // The placeholder's height: the contents are never shown. A block
        // whose contents are skipped only while off screen (auto) is laid
        // out as the reader sees it once scrolled to, its own height.
        child.Pending = child.PendingSub = child.Sub = 0;
        child.AtTop = false;
        child.Y =
            boxTop + bt + s.PaddingTop + std::max(0, s.IntrinsicHeight) + s.PaddingBottom + bb;
    } else if (bb + s.PaddingBottom > 0 || contained) {
        child.Settle();
        child.Advance(s.PaddingBottom + bb, s.PaddingBottomSub);
    }
    flow.AtTop = child.AtTop;
    int top = child.Y;
    if (boxedTop) {
        top = boxTop;
    } else {
        for (size_t k = content; k < out.Items.size(); ++k)
            top = std::min(top, out.Items[k].Box.Top);
    }
    THtRect box{boxLeft, top, boxRight, child.Y};
    if (s.HasBackground) {
        THtItem& f = out.Items[bg];
        f.Type = THtItem::ikFill;
        f.Colour = s.Background;
        f.Box = box;
    }
    if (picture) {
        THtItem& it = out.Items[bg + (s.HasBackground ? 1 : 0)];
        it.Type = THtItem::ikBox; // room only, unless the picture is there
        it.Box = {box.Left, box.Top, box.Left, box.Top};
        BackgroundPicture(s, box, {box.Left + bl, box.Top + bt, box.Right - br, box.Bottom - bb},
                          it);
    }
    if (bt + br + bb + bl > 0 && !box.Empty()) {
        auto edge = [&](int side, int l, int t, int r, int b) {
            if (r <= l || b <= t) return;
            THtItem& f = out.Items.emplace_back();
            f.Type = THtItem::ikFill;
            f.Colour = s.BorderColour(side);
            f.Box = {l, t, r, b};
        };
        edge(0, box.Left, box.Top, box.Right, box.Top + bt);
        edge(2, box.Left, box.Bottom - bb, box.Right, box.Bottom);
        edge(3, box.Left, box.Top, box.Left + bl, box.Bottom);
        edge(1, box.Right - br, box.Top, box.Right, box.Bottom);
    }
    if (s.Position != psStatic)
        PlaceOutOfFlow(outOfFlow, {box.Left + bl, box.Top + bt, box.Right - br, box.Bottom - bb},
                       out);
    flow.Y = child.Y;
    flow.Sub = child.Sub;
    flow.Pending = child.Pending;
    flow.PendingSub = child.PendingSub;
    if (bb + s.PaddingBottom > 0 || contained) flow.Pending = flow.PendingSub = 0;
    flow.Collapse(s.MarginBottom, s.MarginBottomSub);
}

void THtLayoutEngine::BackgroundPicture(const THtStyle& s, const THtRect& border,
                                        const THtRect& area, THtItem& it) {
    THtPictureInfo pic = pictures_(s.BackgroundPicture);
    if (pic.Id < 0 || pic.Width <= 0 || pic.Height <= 0 || border.Empty()) return;
    int w = std::min(pic.Width, htMaxPictureSide), h = std::min(pic.Height, htMaxPictureSide);
    // The first tile's corner: a length from the padding box's corner, or
    // the share of the room the picture leaves in it.
    auto at = [](const THtBoxLength& p, int from, int room) {
        return from +
               (p.Px >= 0 ? p.Px : static_cast<int>(p.Percent * static_cast<float>(room) / 100));
    };
    int ox = at(s.BgX, area.Left, area.Width() - w);
    int oy = at(s.BgY, area.Top, area.Height() - h);
    THtRect cover = border;
    if (s.BgRepeat == brRepeatX || s.BgRepeat == brNoRepeat)
        cover.Top = std::max(cover.Top, oy), cover.Bottom = std::min(cover.Bottom, oy + h);
    if (s.BgRepeat == brRepeatY || s.BgRepeat == brNoRepeat)
        cover.Left = std::max(cover.Left, ox), cover.Right = std::min(cover.Right, ox + w);
    if (cover.Empty()) return;
    it.Type = THtItem::ikPicture;
    it.Tiled = true;
    it.Picture = pic.Id;
    it.Box = cover;
    it.TileDX = static_cast<int16_t>(((cover.Left - ox) % w + w) % w);
    it.TileDY = static_cast<int16_t>(((cover.Top - oy) % h + h) % h);
    it.TileWidth = static_cast<int16_t>(w);
    it.TileHeight = static_cast<int16_t>(h);
}

void THtLayoutEngine::Rule(const THtNode& n, THtFlow& flow, THtDisplayList& out, THtFloats&) {
    const THtStyle& s = StyleOf(n);
    flow.Collapse(s.MarginTop, s.MarginTopSub);
    flow.Settle();
    int size = std::clamp(AttrInt(n, "size", 2), 1, 100);
    int whole = flow.Right - flow.Left;
    int w = whole;
    if (const std::string* v = n.Attr("width")) {
        int k = AttrInt(n, "width", whole);
        w = v->find('%') != std::string::npos ? whole * std::clamp(k, 0, 100) / 100
                                              : std::clamp(k, 0, 100000);
    }
    std::string align = n.LowerAttr("align");
    int x = align == "left"    ? flow.Left
            : align == "right" ? flow.Right - w
                               : flow.Left + (whole - w) / 2;
    int y = flow.Y;
    auto fill = [&](int l, int t, int r, int b, THtColor c) {
        THtItem f;
        f.Type = THtItem::ikFill;
        f.Box = {l, t, r, b};
        f.Colour = c;
        out.Items.push_back(f);
    };
    // Borders a rule gave it (not the sunken 1px all round): as high as
    // they and the padding make it, drawn as a block's.
    bool sunken = true;
    for (const THtBorderSide& b : s.Border)
        sunken = sunken && b.Shown && b.Width == 1 && !b.OwnColour;
    if (!sunken && !n.Attr("size")) {
        int bt = s.Border[0].Drawn(), bb = s.Border[2].Drawn();
        int bl = s.Border[3].Drawn(), br = s.Border[1].Drawn();
        int h = bt + s.PaddingTop + s.PaddingBottom + bb;
        if (bt) fill(x, y, x + w, y + bt, s.BorderColour(0));
        if (bb) fill(x, y + h - bb, x + w, y + h, s.BorderColour(2));
        if (bl) fill(x, y, x + bl, y + h, s.BorderColour(3));
        if (br) fill(x + w - br, y, x + w, y + h, s.BorderColour(1));
        flow.Y = y + h;
        flow.Pending = s.MarginBottom;
        flow.PendingSub = s.MarginBottomSub;
        return;
    }
    if (n.Attr("noshade")) {
        fill(x, y, x + w, y + size, 0x808080);
    } else {
        // Sunken: dark above and left, light below and right.
        fill(x, y, x + w, y + 1, 0x808080);
        fill(x, y, x + 1, y + size, 0x808080);
        fill(x, y + size - 1, x + w, y + size, 0xE0E0E0);
        fill(x + w - 1, y, x + w, y + size, 0xE0E0E0);
    }
    flow.Y = y + size;
    flow.Pending = s.MarginBottom;
    flow.PendingSub = s.MarginBottomSub;
}

void THtLayoutEngine::Intrinsic(const THtNode& n, int& minW, int& maxW) {
    // Remembered by style index, checked against the node.
    size_t slot = static_cast<size_t>(n.StyleIndex);
    if (n.StyleIndex >= 0 && slot < st_.Styles.size()) {
        if (intrinsic_.size() != st_.Styles.size()) intrinsic_.resize(st_.Styles.size());
        if (intrinsic_[slot].Node == &n) {
            minW = intrinsic_[slot].Min;
            maxW = intrinsic_[slot].Max;
            return;
        }
    } else {
        slot = SIZE_MAX;
    }
    minW = maxW = 0;
    bool wasMeasuring = std::exchange(measuring_, true);
    if (StyleOf(n).Display == dsTable) {
        TableIntrinsic(n, minW, maxW);
    } else {
        Inline in;
        in.Atoms = TakeAtoms();
        InlineWalk(n, in, [&](const THtNode& c, const THtStyle& s) {
            // A block inside: the inline run before it ends, and the block is
            // as wide as its own content and its margins and padding.
            InlineIntrinsic(in.Atoms, minW, maxW);
            in.Atoms.clear();
            int cmin = 0, cmax = 0;
            if (c.Is("hr")) {
                const std::string* v = c.Attr("width");
                if (v && v->find('%') == std::string::npos)
                    cmin = cmax = std::clamp(AttrInt(c, "width", 0), 0, 100000);
            } else {
                Intrinsic(c, cmin, cmax);
            }
            int extra = std::max(0, s.MarginLeft) + std::max(0, s.MarginRight) + s.PaddingLeft +
                        s.PaddingRight + s.Border[1].Drawn() + s.Border[3].Drawn();
            if (s.Width.Px >= 0) cmin = cmax = s.Width.Px;
            minW = std::max(minW, cmin + extra);
            maxW = std::max(maxW, cmax + extra);
        });
        InlineIntrinsic(in.Atoms, minW, maxW);
        GiveAtoms(std::move(in.Atoms));
    }
    const THtStyle& s = StyleOf(n);
    maxW += std::max(0, s.TextIndent); // the first line's indent
    maxW = std::max(minW, maxW);
    measuring_ = wasMeasuring;
    if (slot != SIZE_MAX) intrinsic_[slot] = {&n, minW, maxW};
}

void THtLayoutEngine::PlaceOutOfFlow(size_t from, const THtRect& cb, THtDisplayList& out) {
    // Each box in turn; those it holds join the list behind it.
    for (size_t k = from; k < outOfFlow_.size(); ++k) {
        const THtNode& n = *outOfFlow_[k];
        const THtStyle& s = StyleOf(n);
        int whole = cb.Width();
        int l = s.Offset[3].Of(whole), r = s.Offset[1].Of(whole);
        int pl = s.PaddingLeft, pr = s.PaddingRight, pt = s.PaddingTop, pb = s.PaddingBottom;
        // As wide as it says, else shrunk to its content within the room.
        int w = s.Width.Of(whole);
        if (w < 0) {
            int minW = 0, maxW = 0;
            Intrinsic(n, minW, maxW);
            int room = whole - std::max(0, l) - std::max(0, r) - pl - pr;
            w = std::min(std::max(minW, room), maxW);
        }
        w = std::max(0, w);
        THtDisplayList frag;
        size_t mark = OutOfFlowMark();
        int h = Fragment(n, w, frag);
        PlaceOutOfFlow(mark, {0, 0, w, h}, frag);
        outOfFlow_.resize(mark);
        int boxW = pl + w + pr, boxH = pt + h + pb;
        int x = l >= 0 ? cb.Left + l : r >= 0 ? cb.Right - r - boxW : cb.Left;
        int t = s.Offset[0].Of(cb.Height()), b = s.Offset[2].Of(cb.Height());
        int y = t >= 0 ? cb.Top + t : b >= 0 ? cb.Bottom - b - boxH : cb.Top;
        Anchor(n, y, out);
        if (s.HasBackground) {
            THtItem& f = out.Items.emplace_back();
            f.Type = THtItem::ikFill;
            f.Colour = s.Background;
            f.Box = {x, y, x + boxW, y + boxH};
        }
        frag.Translate(x + pl, y + pt);
        out.Append(std::move(frag));
    }
    outOfFlow_.resize(std::min(outOfFlow_.size(), from));
}

int THtLayoutEngine::Fragment(const THtNode& n, int width, THtDisplayList& out) {
    THtFloats floats;
    THtFlow flow;
    flow.Left = 0;
    flow.Right = width;
    flow.AtTop = st_.Quirks;
    PendingMarker saved = marker_;
    marker_.Active = false;
    bool wasMeasuring = std::exchange(measuring_, false);
    size_t savedStart = std::exchange(contextStart_, out.Items.size());
    BlockChildren(n, flow, out, floats);
    contextStart_ = savedStart;
    marker_ = std::move(saved);
    measuring_ = wasMeasuring;
    // Outside quirks mode the last bottom margin stays inside the cell.
    return std::max(flow.Y + (st_.Quirks ? 0 : flow.Pending), floats.Bottom());
}

THtDisplayList LayoutDocument(const THtDocument& doc, const THtStyledDocument& styles,
                              THtHost& host, const THtPictureFn& pictures, int width,
                              std::vector<THtItem> spare) {
    THtLayoutEngine engine(styles, host, pictures);
    THtDisplayList out;
    spare.clear();
    out.Items = std::move(spare);
    out.Items.reserve(ItemEstimate(*doc.Body, styles));
    THtFloats floats;
    const THtStyle& body = engine.StyleOf(*doc.Body);
    THtFlow flow;
    flow.Left = body.MarginLeft;
    flow.Right = std::max(flow.Left, width - body.MarginRight);
    // In quirks mode the first block's top margin is dropped at the top of
    // the page, as in the browsers of the era; otherwise it collapses with
    // the body's.
    if (styles.Quirks) {
        flow.Y = body.MarginTop;
        flow.AtTop = true;
    } else {
        flow.Pending = body.MarginTop;
    }
    size_t outOfFlow = engine.OutOfFlowMark();
    engine.BlockChildren(*doc.Body, flow, out, floats);
    // Boxes no positioned box holds sit in the first screen of the page.
    engine.PlaceOutOfFlow(outOfFlow, {0, 0, width, std::max(flow.Y, 0)}, out);
    // Content wider than the page (a long word, a wide table or picture)
    // widens the document: the view scrolls sideways then.
    out.Width = width;
    for (const auto& it : out.Items)
        out.Width = std::max(out.Width, it.Box.Right + std::max(0, body.MarginRight));
    // The last block's bottom margin collapses with the body's.
    out.Height = std::max(flow.Y + std::max(flow.Pending, body.MarginBottom),
                          floats.Bottom() + body.MarginBottom);
    return out;
}
