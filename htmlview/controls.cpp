// Form controls: inert boxes sized and drawn as browsers draw them (a text
// box with its value, buttons with their labels, a drop-down showing its
// selected option, check boxes, radio buttons, text areas). What a control
// holds (a select's options, a button's or a text area's text) is never
// laid out as page text; the control shows it itself.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "htmlview/layout_engine.h"
#include "htmlview/properties.h"

namespace {

constexpr THtColor kFrame = 0x767676, kFace = 0xEFEFEF, kWhite = 0xFFFFFF, kMark = 0x000000;

// The text of a node's descendants, white space collapsed.
void Gather(const THtNode& n, std::string& out) {
    for (const auto& c : n.Children) {
        if (c->Type == THtNode::nkText) {
            for (char ch : c->Text) {
                bool space = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f';
                if (!space)
                    out += ch;
                else if (!out.empty() && out.back() != ' ')
                    out += ' ';
            }
        } else {
            Gather(*c, out);
        }
    }
}

std::string TextOf(const THtNode& n) {
    std::string s;
    Gather(n, s);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

void Options(const THtNode& n, std::vector<const THtNode*>& out) {
    for (const auto& c : n.Children)
        if (c->Type == THtNode::nkElement) {
            if (c->Is("option"))
                out.push_back(c.get());
            else
                Options(*c, out); // optgroup
        }
}

} // namespace

bool THtLayoutEngine::IsControl(const THtNode& n) {
    return n.Is("input") || n.Is("select") || n.Is("button") || n.Is("textarea");
}

void THtLayoutEngine::Control(const THtNode& n, const THtStyle& s, Inline& in) {
    THtAtom a;
    a.Type = THtAtom::Picture;
    a.Style = &s;
    a.Node = &n;
    a.Align = vaBottom;
    int font = FontOf(s);
    THtFontMetrics m = FontMetrics(font);
    int lineH = m.Ascent + m.Descent;
    std::string type = n.LowerAttr("type");
    auto width = [&](const std::string& text) {
        return std::min(host_.TextWidth(font, text), 4000);
    };
    if (n.Is("input") && type == "hidden") return;
    if (n.Is("input") && type == "image") {
        Image(n, s, in);
        return;
    }
    if (n.Is("input") && (type == "checkbox" || type == "radio")) {
        bool box = type == "checkbox";
        a.Control = box ? ctCheck : ctRadio;
        // 13px, with the margins browsers give it (3px 3px 3px 4px, a radio
        // button 3px 3px 0 5px); it stands on its bottom margin.
        a.Width = 13 + (box ? 7 : 8);
        a.Height = 13 + (box ? 6 : 3);
    } else if (n.Is("textarea")) {
        a.Control = ctArea;
        int cols = std::clamp(AttrInt(n, "cols", 20), 1, 1000);
        int rows = std::clamp(AttrInt(n, "rows", 2), 1, 1000);
        // Room for the columns, a scroll bar's width, 2px padding and 1px frame.
        a.Width = cols * std::max(1, width("0")) + 16 + 6;
        a.Height = rows * lineH + 6;
    } else if (n.Is("select")) {
        a.Control = ctSelect;
        std::vector<const THtNode*> options;
        Options(n, options);
        int widest = 0;
        for (const THtNode* o : options)
            widest = std::max(widest, width(TextOf(*o)));
        // The widest option, room for the arrow, a 1px frame.
        a.Width = s.Width.Px >= 0 ? s.Width.Px : widest + 30;
        a.Height = lineH + 4;
        a.Drop = m.Descent + 2;
    } else if (n.Is("button") || type == "submit" || type == "reset" || type == "button" ||
               type == "file") {
        a.Control = ctButton;
        a.Width = width(ControlLabel(n)) + 16;
        a.Height = lineH + 6;
        a.Drop = m.Descent + 3;
    } else {
        a.Control = ctText;
        int size = std::clamp(AttrInt(n, "size", 20), 1, 1000);
        int content = s.Width.Px >= 0
                          ? s.Width.Px
                          : size * RoundPx(s.FontSize * 0.6) + RoundPx(s.FontSize * 0.675);
        a.Width = content + 8; // 1px 2px padding in a 2px frame
        a.Height = lineH + 6;
        a.Drop = m.Descent + 3;
    }
    a.Width = std::min(a.Width, htMaxPictureSide);
    a.Height = std::min(a.Height, htMaxPictureSide);
    in.PutBox(a);
}

std::string THtLayoutEngine::ControlLabel(const THtNode& n) {
    if (n.Is("button")) return TextOf(n);
    if (n.Is("textarea")) return TextOf(n);
    if (n.Is("select")) {
        std::vector<const THtNode*> options;
        Options(n, options);
        for (const THtNode* o : options)
            if (o->Attr("selected")) return TextOf(*o);
        return options.empty() ? std::string() : TextOf(*options.front());
    }
    std::string type = n.LowerAttr("type");
    if (const std::string* v = n.Attr("value")) return *v;
    if (type == "submit") return "Submit";
    if (type == "reset") return "Reset";
    if (type == "file") return "Choose File";
    return "";
}

void THtLayoutEngine::DrawControl(const THtAtom& a, int l, int t, THtDisplayList& out) {
    int r = l + a.Width, b = t + a.Height;
    auto fill = [&](int fl, int ft, int fr, int fb, THtColor c) {
        if (fr <= fl || fb <= ft) return;
        THtItem& f = out.Items.emplace_back();
        f.Type = THtItem::ikFill;
        f.Box = {fl, ft, fr, fb};
        f.Colour = c;
        f.Link = a.Style->Link;
    };
    auto frame = [&](int fl, int ft, int fr, int fb, THtColor inside) {
        fill(fl, ft, fr, fb, kFrame);
        fill(fl + 1, ft + 1, fr - 1, fb - 1, inside);
    };
    int font = FontOf(*a.Style);
    THtFontMetrics m = FontMetrics(font);
    // A label on one line, cut to the characters that fit the room it has
    // (the longest such start, found by halving: a value may be long).
    auto label = [&](std::string text, int x, int baseline, int room) {
        size_t fits = 0, over = text.size() + 1;
        while (over - fits > 1) {
            size_t mid = fits + (over - fits) / 2;
            if (host_.TextWidth(font, std::string_view(text).substr(0, mid)) <= room)
                fits = mid;
            else
                over = mid;
        }
        text.resize(fits);
        if (text.empty()) return;
        THtItem& it = out.Items.emplace_back();
        it.Type = THtItem::ikText;
        it.Font = font;
        it.Text = std::move(text);
        it.Colour = a.Style->Colour;
        it.Box = {x, baseline - m.Ascent, x + host_.TextWidth(font, it.Text), baseline + m.Descent};
        it.Baseline = baseline;
        it.Link = a.Style->Link;
        it.Marker = true; // not the page's text: neither selected nor copied
    };
    std::string text = ControlLabel(*a.Node);
    switch (a.Control) {
    case ctText: {
        frame(l, t, r, b, kWhite);
        std::string type = a.Node->LowerAttr("type");
        if (type == "password") text = std::string(text.size(), '*');
        label(text, l + 4, t + 3 + m.Ascent, a.Width - 8);
        break;
    }
    case ctButton: {
        frame(l, t, r, b, kFace);
        int w = host_.TextWidth(font, text);
        label(text, l + std::max(8, (a.Width - w) / 2), t + 3 + m.Ascent, a.Width - 16);
        break;
    }
    case ctSelect: {
        frame(l, t, r, b, kWhite);
        label(text, l + 4, t + 2 + m.Ascent, a.Width - 24);
        // A small arrow pointing down, centred in the last 18px.
        int cx = r - 11, cy = t + a.Height / 2 - 2;
        for (int row = 0; row < 4; ++row)
            fill(cx - 3 + row, cy + row, cx + 4 - row, cy + row + 1, kMark);
        break;
    }
    case ctCheck: {
        int x = l + 4, y = t + 3;
        frame(x, y, x + 13, y + 13, kWhite);
        if (a.Node->Attr("checked")) fill(x + 3, y + 3, x + 10, y + 10, kMark);
        break;
    }
    case ctRadio: {
        int x = l + 5, y = t + 3;
        THtItem& ring = out.Items.emplace_back();
        ring.Type = THtItem::ikEllipse;
        ring.Box = {x, y, x + 13, y + 13};
        ring.Colour = kFrame;
        ring.Outline = true;
        if (a.Node->Attr("checked")) {
            THtItem& dot = out.Items.emplace_back();
            dot.Type = THtItem::ikEllipse;
            dot.Box = {x + 3, y + 3, x + 10, y + 10};
            dot.Colour = kMark;
        }
        break;
    }
    case ctArea: {
        frame(l, t, r, b, kWhite);
        // The text's first lines as written, as many as the rows hold.
        int y = t + 3 + m.Ascent;
        std::string all;
        for (const auto& c : a.Node->Children)
            if (c->Type == THtNode::nkText) all += c->Text;
        size_t from = all.empty() || all[0] != '\n' ? 0 : 1;
        while (from <= all.size() && y + m.Descent <= b - 3) {
            size_t end = all.find('\n', from);
            if (end == std::string::npos) end = all.size();
            std::string line = all.substr(from, end - from);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            label(line, l + 3, y, a.Width - 22);
            y += m.Ascent + m.Descent;
            from = end + 1;
        }
        break;
    }
    default:
        break;
    }
}
