// Block flow and line breaking.
//
// The engine walks the tree once per formatting context. Inline content is
// gathered into atoms (words with the space that follows them, pictures,
// breaks, anchors, floats) until a block starts or the block ends; then the
// atoms are broken into lines between the float edges. Margins collapse by
// carrying the larger of two adjoining margins as "pending" until content
// is placed.
#include <algorithm>
#include <cstdlib>

#include "htmlview/layout_engine.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string Roman(int n, bool upper) {
    static const std::pair<int, const char*> kParts[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
        {50, "l"},   {40, "xl"},  {10, "x"},  {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
    if (n <= 0 || n >= 4000) return std::to_string(n);
    std::string r;
    for (const auto& [v, s] : kParts)
        while (n >= v) r += s, n -= v;
    if (upper)
        for (char& c : r) c = static_cast<char>(c - 32);
    return r;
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

}  // namespace

void THtFloats::Edges(int y, int h, int left, int right, int& l, int& r) const {
    l = left;
    r = right;
    int bottom = y + std::max(h, 1);
    for (const auto& f : Left)
        if (f.Top < bottom && f.Bottom > y) l = std::max(l, f.Right);
    for (const auto& f : Right)
        if (f.Top < bottom && f.Bottom > y) r = std::min(r, f.Left);
}

int THtFloats::NextBottom(int y) const {
    int best = -1;
    for (const auto* v : {&Left, &Right})
        for (const auto& f : *v)
            if (f.Bottom > y && (best < 0 || f.Bottom < best)) best = f.Bottom;
    return best;
}

int THtFloats::Bottom() const {
    int b = 0;
    for (const auto* v : {&Left, &Right})
        for (const auto& f : *v) b = std::max(b, f.Bottom);
    return b;
}

THtFontSpec FontSpecOf(const THtStyle& s) {
    THtFontSpec f;
    f.Face = s.FontFace;
    f.SizePx = std::clamp(s.FontSizePx, 1, 400);
    f.Bold = s.Bold;
    f.Italic = s.Italic;
    f.Underline = s.Underline;
    f.StrikeOut = s.StrikeOut;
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
        if (w < 0 && h < 0) w = pic.Width, h = pic.Height;
        else if (w < 0) w = static_cast<int>(static_cast<long long>(pic.Width) * h / pic.Height);
        else if (h < 0) h = static_cast<int>(static_cast<long long>(pic.Height) * w / pic.Width);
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
    }
    std::string key = s.FontFace + '|' + std::to_string(s.FontSizePx) + (s.Bold ? "b" : "") +
                      (s.Italic ? "i" : "") + (s.Underline ? "u" : "") + (s.StrikeOut ? "s" : "");
    auto it = fonts_.find(key);
    int f = it != fonts_.end() ? it->second : host_.Font(FontSpecOf(s));
    if (it == fonts_.end()) fonts_.emplace(std::move(key), f);
    if (ours) styleFonts_[index] = f;
    return f;
}

THtFontMetrics THtLayoutEngine::MetricsOf(const THtStyle& s) {
    int f = FontOf(s);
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

void THtLayoutEngine::Text(const std::string& text, const THtStyle& s, Inline& in, bool firstInPre) {
    int font = FontOf(s);
    auto lastContent = [&]() -> THtAtom* {
        for (auto it = in.Atoms.rbegin(); it != in.Atoms.rend(); ++it) {
            if (it->Type == THtAtom::Word || it->Type == THtAtom::Picture) return &*it;
            if (it->Type == THtAtom::Break) return nullptr;
        }
        return nullptr;
    };
    if (s.WhiteSpace == wsPre || s.WhiteSpace == wsPreWrap) {
        bool wrap = s.WhiteSpace == wsPreWrap;
        size_t i = 0;
        if (firstInPre) {
            if (text.compare(0, 2, "\r\n") == 0) i = 2;
            else if (!text.empty() && text[0] == '\n') i = 1;
        }
        std::string word;
        int spaces = 0;
        auto push = [&]() {
            if (word.empty() && spaces == 0) return;
            THtAtom a;
            a.Style = &s;
            a.Text = word;
            a.Width = word.empty() ? 0 : host_.TextWidth(font, word);
            if (spaces) {
                a.SpaceWidth = spaces * host_.TextWidth(font, " ");
                a.BreakAfter = wrap;
            }
            in.Atoms.push_back(std::move(a));
            word.clear();
            spaces = 0;
        };
        for (; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\r' || c == '\n') {
                push();
                THtAtom b;
                b.Type = THtAtom::Break;
                b.Style = &s;
                in.Atoms.push_back(b);
                in.Column = 0;
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                continue;
            }
            int n = c == '\t' ? 8 - in.Column % 8 : 1;
            in.Column += n;
            if (c == '\t' || c == ' ') {
                if (wrap) {
                    spaces += n;
                } else {
                    word.append(static_cast<size_t>(n), ' ');
                }
                continue;
            }
            if (spaces) push();
            word += c;
        }
        push();
        in.LastSpace = false;
        return;
    }
    size_t i = 0;
    while (i < text.size()) {
        if (IsSpace(text[i])) {
            while (i < text.size() && IsSpace(text[i])) ++i;
            if (!in.LastSpace) {
                if (THtAtom* prev = lastContent()) {
                    prev->SpaceWidth = host_.TextWidth(font, " ");
                    prev->BreakAfter = s.WhiteSpace == wsNormal;
                }
                in.LastSpace = true;
            }
            continue;
        }
        size_t st = i;
        while (i < text.size() && !IsSpace(text[i])) ++i;
        THtAtom a;
        a.Style = &s;
        a.Text = text.substr(st, i - st);
        a.Width = host_.TextWidth(font, a.Text);
        in.Atoms.push_back(std::move(a));
        in.LastSpace = false;
    }
}

void THtLayoutEngine::Image(const THtNode& n, const THtStyle& s, Inline& in) {
    auto it = pics_.find(&n);
    if (it == pics_.end()) {
        const std::string* src = n.Attr("src");
        THtPictureInfo info = src && !src->empty() ? pictures_(*src) : THtPictureInfo();
        it = pics_.emplace(&n, info).first;
    }
    THtAtom a;
    a.Type = THtAtom::Picture;
    a.Style = &s;
    a.Node = &n;
    a.Pic = it->second;
    int w = 0, h = 0;
    PictureBox(n, a.Pic, width_, w, h);
    if (a.Pic.Id < 0) {
        // Missing: the given size, else room for the alt text, else a small box.
        const std::string* alt = n.Attr("alt");
        THtFontMetrics m = MetricsOf(s);
        if (w < 0) w = alt && !alt->empty() ? std::min(host_.TextWidth(FontOf(s), *alt) + 8, 2000) : 20;
        if (h < 0) h = alt && !alt->empty() ? m.Ascent + m.Descent + 8 : 20;
    }
    a.Border = std::clamp(AttrInt(n, "border", 0), 0, 100);
    a.HSpace = std::clamp(AttrInt(n, "hspace", 0), 0, 1000);
    a.VSpace = std::clamp(AttrInt(n, "vspace", 0), 0, 1000);
    a.Width = std::max(w, 0) + 2 * (a.HSpace + a.Border);
    a.Height = std::max(h, 0) + 2 * (a.VSpace + a.Border);
    std::string align;
    if (const std::string* v = n.Attr("align"))
        for (char c : *v) align += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (align == "left" || align == "right") {
        a.Type = THtAtom::Float;
        a.FloatRight = align == "right";
        in.Atoms.push_back(std::move(a));
        return;
    }
    if (align == "top" || align == "texttop") a.Align = vaTop;
    else if (align == "middle" || align == "absmiddle" || align == "center") a.Align = vaMiddle;
    else a.Align = vaBottom;
    // The line may break before and after a picture.
    for (auto r = in.Atoms.rbegin(); r != in.Atoms.rend(); ++r)
        if (r->Type == THtAtom::Word || r->Type == THtAtom::Picture) {
            r->BreakAfter = true;
            break;
        }
    a.BreakAfter = true;
    in.Atoms.push_back(std::move(a));
    in.LastSpace = false;
}

void THtLayoutEngine::Anchor(const THtNode& n, int y, THtDisplayList& out) {
    if (const std::string* v = n.Attr("id"); v && !v->empty()) out.Anchors.emplace(*v, y);
    if (n.Is("a"))
        if (const std::string* v = n.Attr("name"); v && !v->empty()) out.Anchors.emplace(*v, y);
}

void THtLayoutEngine::InlineChildren(const THtNode& n, Inline& in, THtFlow& flow, THtDisplayList& out,
                                     THtFloats& floats, const THtNode& block) {
    bool first = true;
    for (const auto& child : n.Children) {
        const THtNode& c = *child;
        if (c.Type == THtNode::nkText) {
            Text(c.Text, StyleOf(n), in, first && n.Is("pre"));
            first = false;
            continue;
        }
        first = false;
        const THtStyle& s = StyleOf(c);
        if (s.Display == dsNone) continue;
        if (s.Display == dsInline) {
            if (c.Is("br")) {
                THtAtom b;
                b.Type = THtAtom::Break;
                b.Style = &s;
                std::string clear;
                if (const std::string* v = c.Attr("clear")) clear = *v;
                for (char& ch : clear) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
                b.Clear = clear == "left" ? 1 : clear == "right" ? 2 : (clear == "all" || clear == "both") ? 3 : 0;
                in.Atoms.push_back(b);
                in.LastSpace = true;
                in.Column = 0;
            } else if (c.Is("img")) {
                Image(c, s, in);
            } else {
                if (c.Attr("id") || (c.Is("a") && c.Attr("name"))) {
                    THtAtom a;
                    a.Type = THtAtom::Anchor;
                    a.Style = &s;
                    a.Node = &c;
                    in.Atoms.push_back(a);
                }
                InlineChildren(c, in, flow, out, floats, block);
            }
            continue;
        }
        // A block inside inline content ends the lines so far.
        Flush(in, block, flow, out, floats);
        Block(c, flow, out, floats);
        in.LastSpace = true;
        in.Column = 0;
    }
}

void THtLayoutEngine::BlockChildren(const THtNode& block, THtFlow& flow, THtDisplayList& out,
                                    THtFloats& floats) {
    int saved = width_;
    width_ = flow.Right - flow.Left;
    Inline in;
    InlineChildren(block, in, flow, out, floats, block);
    Flush(in, block, flow, out, floats);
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
        case lsNone: return "";
        case lsDisc: return "\x95";
        case lsCircle: return "o";
        case lsSquare: return "\xA7";
        case lsDecimal: return std::to_string(Counter(li)) + ".";
        case lsLowerAlpha: return Alpha(Counter(li), false) + ".";
        case lsUpperAlpha: return Alpha(Counter(li), true) + ".";
        case lsLowerRoman: return Roman(Counter(li), false) + ".";
        case lsUpperRoman: return Roman(Counter(li), true) + ".";
    }
    return "";
}

void THtLayoutEngine::Block(const THtNode& n, THtFlow& flow, THtDisplayList& out, THtFloats& floats) {
    const THtStyle& s = StyleOf(n);
    if (s.Display == dsTable) {
        Table(n, flow, out, floats);
        return;
    }
    if (n.Is("hr")) {
        Rule(n, flow, out, floats);
        return;
    }
    flow.Pending = std::max(flow.Pending, s.MarginTop);
    THtFlow child;
    child.Left = flow.Left + s.MarginLeft + s.PaddingLeft;
    child.Right = std::max(child.Left, flow.Right - s.MarginRight - s.PaddingRight);
    child.Y = flow.Y;
    child.Pending = flow.Pending;
    child.AtTop = flow.AtTop;
    // A background goes under everything the block places; its top is
    // where the first of that lands, as margins collapse through the block.
    size_t bg = 0;
    if (s.HasBackground) {
        bg = out.Items.size();
        out.Items.emplace_back();
    }
    Anchor(n, child.AtTop ? child.Y : child.Y + child.Pending, out);
    if (s.Display == dsListItem) {
        marker_.Active = true;
        marker_.Text = Marker(n, s);
        marker_.Style = &s;
        marker_.ContentLeft = child.Left;
    }
    BlockChildren(n, child, out, floats);
    if (s.Display == dsListItem) marker_.Active = false;
    flow.AtTop = child.AtTop;
    if (s.HasBackground) {
        int top = child.Y;
        for (size_t k = bg + 1; k < out.Items.size(); ++k) top = std::min(top, out.Items[k].Box.Top);
        THtItem& f = out.Items[bg];
        f.Type = THtItem::ikFill;
        f.Colour = s.Background;
        f.Box = {flow.Left + s.MarginLeft, top, flow.Right - s.MarginRight, child.Y};
    }
    flow.Y = child.Y;
    flow.Pending = std::max(child.Pending, s.MarginBottom);
}

void THtLayoutEngine::Rule(const THtNode& n, THtFlow& flow, THtDisplayList& out, THtFloats&) {
    const THtStyle& s = StyleOf(n);
    flow.Pending = std::max(flow.Pending, s.MarginTop);
    flow.Settle();
    int size = std::clamp(AttrInt(n, "size", 2), 1, 100);
    int whole = flow.Right - flow.Left;
    int w = whole;
    if (const std::string* v = n.Attr("width")) {
        int k = AttrInt(n, "width", whole);
        w = v->find('%') != std::string::npos ? whole * std::clamp(k, 0, 100) / 100 : std::clamp(k, 0, 100000);
    }
    std::string align;
    if (const std::string* v = n.Attr("align")) align = *v;
    for (char& c : align) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    int x = align == "left" ? flow.Left : align == "right" ? flow.Right - w : flow.Left + (whole - w) / 2;
    int y = flow.Y;
    auto fill = [&](int l, int t, int r, int b, THtColor c) {
        THtItem f;
        f.Type = THtItem::ikFill;
        f.Box = {l, t, r, b};
        f.Colour = c;
        out.Items.push_back(f);
    };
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
}

void THtLayoutEngine::EmitPicture(const THtAtom& a, int x, int y, THtDisplayList& out) {
    int l = x + a.HSpace, t = y + a.VSpace;
    int w = a.Width - 2 * a.HSpace, h = a.Height - 2 * a.VSpace;
    THtColor frame = a.Style->Colour;
    auto fill = [&](int fl, int ft, int fr, int fb, THtColor c) {
        THtItem f;
        f.Type = THtItem::ikFill;
        f.Box = {fl, ft, fr, fb};
        f.Colour = c;
        f.Link = a.Style->Link;
        out.Items.push_back(f);
    };
    if (a.Border > 0) {
        int b = a.Border;
        fill(l, t, l + w, t + b, frame);
        fill(l, t + h - b, l + w, t + h, frame);
        fill(l, t, l + b, t + h, frame);
        fill(l + w - b, t, l + w, t + h, frame);
    }
    l += a.Border, t += a.Border, w -= 2 * a.Border, h -= 2 * a.Border;
    if (a.Pic.Id >= 0) {
        THtItem p;
        p.Type = THtItem::ikPicture;
        p.Picture = a.Pic.Id;
        p.Box = {l, t, l + w, t + h};
        p.Link = a.Style->Link;
        out.Items.push_back(p);
        return;
    }
    // Missing picture: a sunken frame with the alt text inside.
    fill(l, t, l + w, t + 1, 0x808080);
    fill(l, t, l + 1, t + h, 0x808080);
    fill(l, t + h - 1, l + w, t + h, 0xE0E0E0);
    fill(l + w - 1, t, l + w, t + h, 0xE0E0E0);
    if (const std::string* alt = a.Node ? a.Node->Attr("alt") : nullptr; alt && !alt->empty()) {
        THtFontMetrics m = MetricsOf(*a.Style);
        if (m.Ascent + m.Descent + 4 <= h && host_.TextWidth(FontOf(*a.Style), *alt) + 8 <= w) {
            THtItem txt;
            txt.Type = THtItem::ikText;
            txt.Font = FontOf(*a.Style);
            txt.Text = *alt;
            txt.Colour = a.Style->Colour;
            txt.Box = {l + 4, t + 2, l + w - 4, t + 2 + m.Ascent + m.Descent};
            txt.Baseline = t + 2 + m.Ascent;
            txt.Link = a.Style->Link;
            out.Items.push_back(txt);
        }
    }
}

void THtLayoutEngine::PlaceFloat(const THtAtom& a, int y, THtFlow& flow, THtDisplayList& out,
                                 THtFloats& floats) {
    int l = 0, r = 0;
    for (int guard = 0; guard < 10000; ++guard) {
        floats.Edges(y, a.Height, flow.Left, flow.Right, l, r);
        if (r - l >= a.Width || (l == flow.Left && r == flow.Right)) break;
        int next = floats.NextBottom(y);
        if (next <= y) break;
        y = next;
    }
    int x = a.FloatRight ? r - a.Width : l;
    THtFloatBox box{y, y + a.Height, x, x + a.Width};
    (a.FloatRight ? floats.Right : floats.Left).push_back(box);
    EmitPicture(a, x, y, out);
}

void THtLayoutEngine::Flush(Inline& in, const THtNode& block, THtFlow& flow, THtDisplayList& out,
                            THtFloats& floats) {
    if (in.Atoms.empty()) return;
    std::vector<THtAtom> atoms = std::move(in.Atoms);
    in.Atoms.clear();
    in.LastSpace = true;
    bool content = false;
    for (const auto& a : atoms) content = content || a.Type == THtAtom::Word || a.Type == THtAtom::Picture || a.Type == THtAtom::Break;
    if (!content) {
        // Anchors and floats alone take no line.
        for (const auto& a : atoms) {
            if (a.Type == THtAtom::Anchor) Anchor(*a.Node, flow.Y, out);
            else if (a.Type == THtAtom::Float) PlaceFloat(a, flow.Y + (flow.AtTop ? 0 : flow.Pending), flow, out, floats);
        }
        return;
    }
    flow.Settle();
    const THtStyle& bs = StyleOf(block);
    THtFontMetrics strut = MetricsOf(bs);
    int strutH = strut.Ascent + strut.Descent;
    size_t i = 0, n = atoms.size();
    std::vector<const THtAtom*> later;
    while (i < n) {
        int top = flow.Y;
        int l = 0, r = 0;
        floats.Edges(top, strutH, flow.Left, flow.Right, l, r);
        // Gather the atoms of this line.
        size_t j = i;
        int x = 0;
        size_t lastBreak = n;  // index of the last atom after which the line may break
        bool forced = false;
        int clear = 0;
        while (j < n) {
            const THtAtom& a = atoms[j];
            if (a.Type == THtAtom::Anchor) {
                ++j;
                continue;
            }
            if (a.Type == THtAtom::Float) {
                if (x + a.Width <= r - l) {
                    PlaceFloat(a, top, flow, out, floats);
                    floats.Edges(top, strutH, flow.Left, flow.Right, l, r);
                } else {
                    later.push_back(&a);
                }
                ++j;
                continue;
            }
            if (a.Type == THtAtom::Break) {
                ++j;
                forced = true;
                clear = a.Clear;
                break;
            }
            if (x + a.Width > r - l && x > 0 && lastBreak < n) {
                j = lastBreak + 1;
                break;
            }
            if (x + a.Width > r - l && x == 0 && (l > flow.Left || r < flow.Right)) {
                // Nothing fits beside the floats: go below the nearest one.
                int next = floats.NextBottom(top);
                if (next > top) {
                    top = next;
                    floats.Edges(top, strutH, flow.Left, flow.Right, l, r);
                    continue;
                }
            }
            x += a.Width;
            if (a.BreakAfter) lastBreak = j;
            x += a.SpaceWidth;
            ++j;
        }
        // Line metrics.
        int asc = strut.Ascent, desc = strut.Descent;
        size_t last = j;  // one past the last content atom of the line
        while (last > i && (atoms[last - 1].Type == THtAtom::Anchor || atoms[last - 1].Type == THtAtom::Float ||
                            atoms[last - 1].Type == THtAtom::Break))
            --last;
        int width = 0;
        for (size_t k = i; k < last; ++k) {
            const THtAtom& a = atoms[k];
            if (a.Type == THtAtom::Word) {
                THtFontMetrics m = MetricsOf(*a.Style);
                asc = std::max(asc, m.Ascent + a.Style->BaselineShift);
                desc = std::max(desc, m.Descent - a.Style->BaselineShift);
                width += a.Width + (k + 1 < last ? a.SpaceWidth : 0);
            } else if (a.Type == THtAtom::Picture) {
                if (a.Align == vaMiddle) {
                    int above = a.Height / 2 + strut.Ascent / 3;
                    asc = std::max(asc, above);
                    desc = std::max(desc, a.Height - above);
                } else if (a.Align == vaTop) {
                    desc = std::max(desc, a.Height - asc);
                } else {
                    asc = std::max(asc, a.Height);
                }
                width += a.Width + (k + 1 < last ? a.SpaceWidth : 0);
            }
        }
        int lineH = asc + desc;
        int baseline = top + asc;
        int offset = 0;
        if (bs.Align == taCenter) offset = std::max(0, (r - l - width) / 2);
        else if (bs.Align == taRight) offset = std::max(0, r - l - width);
        // Justified lines share the room left over among their spaces; the
        // last line of a paragraph and a line ended by a break stay as they are.
        int gaps = 0, extra = 0;
        if (bs.Align == taJustify && !forced && j < n) {
            for (size_t k = i; k + 1 < last; ++k)
                if (atoms[k].SpaceWidth > 0 && (atoms[k].Type == THtAtom::Word || atoms[k].Type == THtAtom::Picture)) ++gaps;
            extra = std::max(0, r - l - width);
        }
        int gapIndex = 0;
        auto stretch = [&](const THtAtom& a, size_t k) {
            if (gaps == 0 || a.SpaceWidth == 0 || k + 1 >= last) return 0;
            int before = extra * gapIndex / gaps;
            ++gapIndex;
            return extra * gapIndex / gaps - before;
        };
        int cx = l + offset;
        bool lineStart = true;
        bool spaceBefore = false;
        for (size_t k = i; k < j; ++k) {
            const THtAtom& a = atoms[k];
            if (a.Type == THtAtom::Anchor) {
                Anchor(*a.Node, top, out);
                continue;
            }
            if (k >= last) continue;
            if (a.Type == THtAtom::Word) {
                const THtStyle& s = *a.Style;
                THtFontMetrics m = MetricsOf(s);
                int by = baseline - s.BaselineShift;
                int sw = k + 1 < last ? a.SpaceWidth : 0;
                if (s.HasBackground && s.Display == dsInline) {
                    THtItem f;
                    f.Box = {cx, by - m.Ascent, cx + a.Width + sw, by + m.Descent};
                    f.Colour = s.Background;
                    out.Items.push_back(f);
                }
                if (!a.Text.empty()) {
                    THtItem t;
                    t.Type = THtItem::ikText;
                    t.Box = {cx, top, cx + a.Width, top + lineH};
                    t.Baseline = by;
                    t.Font = FontOf(s);
                    t.Colour = s.Colour;
                    t.Link = s.Link;
                    t.LinkUnderline = s.Link >= 0 && s.LinkUnderline;
                    t.LineStart = lineStart;
                    t.SpaceBefore = spaceBefore && !lineStart;
                    t.Text = a.Text;
                    out.Items.push_back(std::move(t));
                    lineStart = false;
                }
                spaceBefore = a.SpaceWidth > 0;
                cx += a.Width + sw + stretch(a, k);
            } else if (a.Type == THtAtom::Picture) {
                int y = a.Align == vaTop ? top
                        : a.Align == vaMiddle ? baseline - (a.Height / 2 + strut.Ascent / 3)
                                              : baseline - a.Height;
                EmitPicture(a, cx, y, out);
                spaceBefore = a.SpaceWidth > 0;
                cx += a.Width + (k + 1 < last ? a.SpaceWidth : 0) + stretch(a, k);
            }
        }
        if (marker_.Active && last > i) {
            marker_.Active = false;
            if (!marker_.Text.empty()) {
                const THtStyle& ms = *marker_.Style;
                int f = FontOf(ms);
                int mw = host_.TextWidth(f, marker_.Text);
                THtItem t;
                t.Type = THtItem::ikText;
                int gap = std::max(4, ms.FontSizePx / 2);
                t.Box = {marker_.ContentLeft - gap - mw, top, marker_.ContentLeft - gap, top + lineH};
                t.Baseline = baseline;
                t.Font = f;
                t.Colour = ms.Colour;
                t.Text = marker_.Text;
                t.LineStart = true;
                t.Marker = true;
                out.Items.push_back(std::move(t));
                // The item's own first text then continues the marker's line.
                for (size_t q = out.Items.size() - 1; q-- > 0;) {
                    THtItem& it = out.Items[q];
                    if (it.Type == THtItem::ikText && it.Box.Top == top && it.LineStart) {
                        it.LineStart = false;
                        it.SpaceBefore = true;
                        std::rotate(out.Items.begin() + static_cast<long>(q), out.Items.end() - 1, out.Items.end());
                        break;
                    }
                    if (it.Box.Top != top) break;
                }
            }
        }
        flow.Y = top + lineH;
        for (const THtAtom* f : later) PlaceFloat(*f, flow.Y, flow, out, floats);
        later.clear();
        if (clear) {
            int y = flow.Y;
            for (const auto& f : floats.Left)
                if (clear & 1) y = std::max(y, f.Bottom);
            for (const auto& f : floats.Right)
                if (clear & 2) y = std::max(y, f.Bottom);
            flow.Y = y;
        }
        i = j;
    }
}

void THtLayoutEngine::InlineIntrinsic(const std::vector<THtAtom>& atoms, int& minW, int& maxW) {
    int line = 0, piece = 0;
    for (size_t k = 0; k < atoms.size(); ++k) {
        const THtAtom& a = atoms[k];
        if (a.Type == THtAtom::Break) {
            maxW = std::max(maxW, line);
            minW = std::max(minW, piece);
            line = piece = 0;
            continue;
        }
        if (a.Type == THtAtom::Anchor) continue;
        if (a.Type == THtAtom::Float) {
            minW = std::max(minW, a.Width);
            line += a.Width;
            continue;
        }
        piece += a.Width;
        minW = std::max(minW, piece);
        line += a.Width + a.SpaceWidth;
        if (a.BreakAfter) piece = 0;
        else piece += a.SpaceWidth;
    }
    maxW = std::max(maxW, line);
    minW = std::max(minW, piece);
}

void THtLayoutEngine::IntrinsicChildren(const THtNode& n, Inline& in, int& minW, int& maxW) {
    bool first = true;
    for (const auto& child : n.Children) {
        const THtNode& c = *child;
        if (c.Type == THtNode::nkText) {
            Text(c.Text, StyleOf(n), in, first && n.Is("pre"));
            first = false;
            continue;
        }
        first = false;
        const THtStyle& s = StyleOf(c);
        if (s.Display == dsNone) continue;
        if (s.Display == dsInline) {
            if (c.Is("br")) {
                THtAtom b;
                b.Type = THtAtom::Break;
                in.Atoms.push_back(b);
                in.LastSpace = true;
            } else if (c.Is("img")) {
                Image(c, s, in);
            } else {
                IntrinsicChildren(c, in, minW, maxW);
            }
            continue;
        }
        InlineIntrinsic(in.Atoms, minW, maxW);
        in.Atoms.clear();
        in.LastSpace = true;
        int cmin = 0, cmax = 0;
        if (c.Is("hr")) {
            const std::string* v = c.Attr("width");
            if (v && v->find('%') == std::string::npos) cmin = cmax = std::clamp(AttrInt(c, "width", 0), 0, 100000);
        } else {
            Intrinsic(c, cmin, cmax);
        }
        int extra = std::max(0, s.MarginLeft) + std::max(0, s.MarginRight) + s.PaddingLeft + s.PaddingRight;
        minW = std::max(minW, cmin + extra);
        maxW = std::max(maxW, cmax + extra);
    }
}

void THtLayoutEngine::Intrinsic(const THtNode& n, int& minW, int& maxW) {
    auto it = intrinsic_.find(&n);
    if (it != intrinsic_.end()) {
        minW = it->second.first;
        maxW = it->second.second;
        return;
    }
    minW = maxW = 0;
    if (StyleOf(n).Display == dsTable) {
        TableIntrinsic(n, minW, maxW);
    } else {
        Inline in;
        IntrinsicChildren(n, in, minW, maxW);
        InlineIntrinsic(in.Atoms, minW, maxW);
    }
    maxW = std::max(minW, maxW);
    intrinsic_.emplace(&n, std::make_pair(minW, maxW));
}

int THtLayoutEngine::Fragment(const THtNode& n, int width, THtDisplayList& out) {
    THtFloats floats;
    THtFlow flow;
    flow.Left = 0;
    flow.Right = width;
    flow.AtTop = true;
    PendingMarker saved = marker_;
    marker_.Active = false;
    BlockChildren(n, flow, out, floats);
    marker_ = saved;
    return std::max(flow.Y, floats.Bottom());
}

THtDisplayList LayoutDocument(const THtDocument& doc, const THtStyledDocument& styles, THtHost& host,
                              const THtPictureFn& pictures, int width) {
    THtLayoutEngine engine(styles, host, pictures);
    THtDisplayList out;
    THtFloats floats;
    const THtStyle& body = engine.StyleOf(*doc.Body);
    THtFlow flow;
    flow.Left = body.MarginLeft;
    flow.Right = std::max(flow.Left, width - body.MarginRight);
    // The first block's top margin is dropped at the top of the page, as in
    // the browsers of the era (and today's in their compatibility mode).
    flow.Y = body.MarginTop;
    flow.AtTop = true;
    engine.BlockChildren(*doc.Body, flow, out, floats);
    out.Width = width;
    // The last block's bottom margin collapses with the body's.
    out.Height = std::max(flow.Y + std::max(flow.Pending, body.MarginBottom), floats.Bottom() + body.MarginBottom);
    return out;
}
