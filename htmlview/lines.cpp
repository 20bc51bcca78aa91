// Line breaking: inline content gathered into atoms (words with the space
// that follows them, pictures, breaks, anchors, floats), then broken into
// lines between the float edges, aligned, and put out as display items.
// Pictures aligned left or right float: placed beside the current line when
// they fit there, else below it.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "htmlview/layout_engine.h"
#include "htmlview/properties.h"

namespace {

// Lower-case letters of Windows-1252 (the ones with capitals there).
bool Lower(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c != 0xF7 && c != 0xFF);
}

bool AsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// Whether a line may break after a hyphen between these characters, as
// browsers break "out-of-range" and "--timing": before a letter, another
// hyphen or an opening bracket or quote, and before a digit when it
// follows a letter or digit (a minus sign stays with its number).
bool BreakAfterHyphen(unsigned char before, unsigned char after) {
    if (after >= '0' && after <= '9') return AsciiAlnum(before);
    return AsciiAlnum(after) || (after >= 0xC0 && after != 0xD7 && after != 0xF7) || after == '-' ||
           after == '(' || after == '[' || after == '{' || after == '"' || after == '\'';
}

} // namespace

void THtLayoutEngine::SmallCapsWord(std::string_view word, const THtStyle& s, int font,
                                    Inline& in) {
    // Runs of lower case are drawn as capitals of a font 0.7 times the
    // size, the rest as it is; the runs of a word do not break apart.
    THtStyle small = s;
    SetFontSize(small, s.FontSize * 0.7);
    int smallFont = FontOf(small);
    for (size_t i = 0; i < word.size();) {
        bool lower = Lower(static_cast<unsigned char>(word[i]));
        size_t end = i;
        while (end < word.size() && Lower(static_cast<unsigned char>(word[end])) == lower)
            ++end;
        THtAtom& a = in.Atoms.emplace_back();
        a.Style = &s;
        if (lower) {
            std::string& caps = ownText_.emplace_back(word.substr(i, end - i));
            for (char& c : caps)
                c = static_cast<char>(static_cast<unsigned char>(c) - 0x20);
            a.Text = caps;
            a.Font = smallFont;
        } else {
            a.Text = word.substr(i, end - i);
            a.Font = font;
        }
        a.Width = host_.TextWidth(a.Font, a.Text);
        i = end;
    }
}

void THtLayoutEngine::Text(const std::string& text, const THtStyle& s, Inline& in,
                           bool firstInPre) {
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
            if (text.compare(0, 2, "\r\n") == 0)
                i = 2;
            else if (!text.empty() && text[0] == '\n')
                i = 1;
        }
        std::string word;
        // The word is text[from, from + size) unless a tab in it became spaces.
        size_t from = 0;
        bool verbatim = true;
        int spaces = 0;
        // Spaces that start a line belong to its first word: they stay
        // where the text puts them, and are copied with it.
        bool lead = in.Column == 0;
        auto push = [&]() {
            if (word.empty() && spaces == 0) return;
            THtAtom a;
            a.Style = &s;
            a.Font = font;
            if (!word.empty())
                a.Text = verbatim ? std::string_view(text).substr(from, word.size())
                                  : std::string_view(ownText_.emplace_back(word));
            a.Width = word.empty() ? 0 : host_.TextWidth(font, word);
            if (spaces) {
                a.SpaceWidth = spaces * host_.TextWidth(font, " ");
                a.Spaces = std::min(spaces, 1000);
                a.BreakAfter = wrap;
            }
            in.Atoms.push_back(a);
            word.clear();
            verbatim = true;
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
                lead = true;
                continue;
            }
            int n = c == '\t' ? 8 - in.Column % 8 : 1;
            in.Column += n;
            if (c == '\t' || c == ' ') {
                if (wrap && !lead) {
                    spaces += n;
                } else {
                    if (word.empty()) from = i;
                    verbatim = verbatim && c == ' ';
                    word.append(static_cast<size_t>(n), ' ');
                }
                continue;
            }
            if (spaces) push();
            if (word.empty()) from = i;
            word += c;
            lead = false;
        }
        push();
        in.LastSpace = false;
        return;
    }
    size_t i = 0;
    int space = -1, spaceRest = 0;
    // What rounding left off a width, in 1/64 px.
    auto rest = [&](std::string_view t, int width) {
        return static_cast<int16_t>(
            std::clamp(host_.TextWidth64(font, t) - 64LL * width, -64LL, 64LL));
    };
    while (i < text.size()) {
        if (IsHtmlSpace(text[i])) {
            while (i < text.size() && IsHtmlSpace(text[i]))
                ++i;
            if (!in.LastSpace) {
                if (THtAtom* prev = lastContent()) {
                    if (space < 0) {
                        space = host_.TextWidth(font, " ");
                        spaceRest = rest(" ", space);
                    }
                    prev->SpaceWidth = space;
                    prev->SpaceRest = static_cast<int16_t>(spaceRest);
                    prev->BreakAfter = s.WhiteSpace == wsNormal;
                }
                in.LastSpace = true;
            }
            continue;
        }
        size_t st = i;
        while (i < text.size() && !IsHtmlSpace(text[i]))
            ++i;
        if (s.SmallCaps) {
            SmallCapsWord(std::string_view(text).substr(st, i - st), s, font, in);
            in.LastSpace = false;
            continue;
        }
        // Parts up to each hyphen the line may break after.
        size_t from = st;
        for (size_t p = st; p < i; ++p) {
            bool cut = p + 1 < i && text[p] == '-' && s.WhiteSpace == wsNormal &&
                       BreakAfterHyphen(p > st ? static_cast<unsigned char>(text[p - 1]) : ' ',
                                        static_cast<unsigned char>(text[p + 1]));
            if (!cut && p + 1 < i) continue;
            THtAtom& a = in.Atoms.emplace_back();
            a.Style = &s;
            a.Font = font;
            a.Text = std::string_view(text).substr(from, p + 1 - from);
            a.Width = host_.TextWidth(font, a.Text);
            a.Rest = rest(a.Text, a.Width);
            a.Joined = from > st;
            a.BreakAfter = cut;
            from = p + 1;
        }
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
        if (w < 0 && h < 0 && alt && !alt->empty())
            AltBox(*alt, s, a, w, h);
        else if (w < 0)
            w = alt && !alt->empty() ? std::min(host_.TextWidth(FontOf(s), *alt) + 8, 2000) : 20;
        if (h < 0) h = alt && !alt->empty() ? m.Ascent + m.Descent + 8 : 20;
    }
    a.Border = std::clamp(AttrInt(n, "border", 0), 0, 100);
    a.HSpace = std::clamp(AttrInt(n, "hspace", 0), 0, 1000);
    a.VSpace = std::clamp(AttrInt(n, "vspace", 0), 0, 1000);
    a.Width = std::max(w, 0) + 2 * (a.HSpace + a.Border);
    a.Height = std::max(h, 0) + 2 * (a.VSpace + a.Border);
    std::string align = n.LowerAttr("align");
    if (align == "left" || align == "right") {
        a.Type = THtAtom::Float;
        a.FloatRight = align == "right";
        // Browsers keep text 3px off a floated picture's inner side unless
        // hspace says how far.
        if (!n.Attr("hspace")) a.Gap = 3;
        in.Atoms.push_back(a);
        return;
    }
    if (align == "top" || align == "texttop")
        a.Align = vaTop;
    else if (align == "middle" || align == "absmiddle" || align == "center")
        a.Align = vaMiddle;
    else if (align.empty() && s.VAlign != vaBaseline) // vertical-align
        a.Align = s.VAlign;
    else
        a.Align = vaBottom;
    in.PutBox(a);
}

namespace {

// Room for the broken-picture mark before a missing picture's alt text.
constexpr int kAltMark = 16;

// The words of a missing picture's alt text as a box of width w shows them:
// after the mark on its first line, wrapped to the box. Calls
// put(word, x, line) for each; gives the number of lines.
template <class TPut>
int AltLines(THtHost& host, int font, const std::string& alt, int w, const TPut& put) {
    int space = host.TextWidth(font, " ");
    int lines = 1, x = kAltMark;
    bool first = true;
    for (size_t i = 0; i < alt.size();) {
        size_t st = alt.find_first_not_of(" \t\n\r\f", i);
        if (st == std::string::npos) break;
        size_t e = std::min(alt.find_first_of(" \t\n\r\f", st), alt.size());
        std::string_view word = std::string_view(alt).substr(st, e - st);
        int ww = host.TextWidth(font, word);
        int at = first ? x : x + space;
        if (!first && at + ww > w) {
            ++lines;
            at = 0;
        }
        put(word, at, lines - 1);
        x = at + ww;
        first = false;
        i = e;
    }
    return lines;
}

} // namespace

void THtLayoutEngine::AltBox(const std::string& alt, const THtStyle& s, THtAtom& a, int& w,
                             int& h) {
    int font = FontOf(s);
    THtFontMetrics m = FontMetrics(font);
    int widest = 0, whole = 0;
    AltLines(host_, font, alt, 1 << 30, [&](std::string_view word, int x, int) {
        int ww = host_.TextWidth(font, word);
        widest = std::max(widest, ww);
        whole = x + ww;
    });
    whole = std::clamp(whole, kAltMark, 2000);
    a.Narrow = std::min(widest + kAltMark, whole);
    w = measuring_ || width_ <= 0 ? whole : std::clamp(width_, a.Narrow, whole);
    // Each line of the text as high as the font; the box's baseline is
    // that of its last line.
    h = AltLines(host_, font, alt, w, [](std::string_view, int, int) {}) * (m.Ascent + m.Descent);
    a.Drop = m.Descent;
}

void THtLayoutEngine::EmitPicture(const THtAtom& a, int x, int y, THtDisplayList& out) {
    if (a.Control != ctNone) {
        DrawControl(a, x, y, out);
        return;
    }
    int l = x + a.HSpace, t = y + a.VSpace;
    int w = a.Width - 2 * a.HSpace, h = a.Height - 2 * a.VSpace;
    THtColor frame = a.Style->Colour;
    auto fill = [&](int fl, int ft, int fr, int fb, THtColor c) {
        THtItem& f = out.Items.emplace_back();
        f.Type = THtItem::ikFill;
        f.Box = {fl, ft, fr, fb};
        f.Colour = c;
        f.Link = a.Style->Link;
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
        p.Node = a.Node; // the <img>: its usemap is hit-tested
        p.Box = {l, t, l + w, t + h};
        p.Link = a.Style->Link;
        out.Items.push_back(p);
        return;
    }
    if (a.Narrow > 0) {
        // Alt text in a box of its own size: the mark, then the words, as
        // browsers show a picture that did not come.
        THtFontMetrics m = MetricsOf(*a.Style);
        int lh = m.Ascent + m.Descent, mt = t + std::max(0, (lh - 14) / 2);
        fill(l + 1, mt, l + 15, mt + 1, 0x808080);
        fill(l + 1, mt, l + 2, mt + 14, 0x808080);
        fill(l + 1, mt + 13, l + 15, mt + 14, 0xE0E0E0);
        fill(l + 14, mt, l + 15, mt + 14, 0xE0E0E0);
        int font = FontOf(*a.Style);
        const std::string* alt = a.Node ? a.Node->Attr("alt") : nullptr;
        if (!alt) return;
        AltLines(host_, font, *alt, w, [&](std::string_view word, int wx, int line) {
            THtItem& txt = out.Items.emplace_back();
            txt.Type = THtItem::ikText;
            txt.Font = font;
            txt.Text.assign(word);
            txt.Colour = a.Style->Colour;
            int top = t + line * lh;
            txt.Box = {l + wx, top, l + wx + host_.TextWidth(font, word), top + lh};
            txt.Baseline = top + m.Ascent;
            txt.Link = a.Style->Link;
        });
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
        bool met = floats.Edges(y, a.Height, flow.Left, flow.Right, l, r);
        if (r - l >= a.Width + a.Gap || !met) break;
        int next = floats.NextBottom(y);
        if (next <= y) break;
        y = next;
    }
    // A right float wider than the room starts at the left edge and runs
    // over the right one, as in browsers (never off the page's left side).
    int x = a.FloatRight ? std::max(l, r - a.Width) : l;
    THtFloatBox box{y, y + a.Height, a.FloatRight ? x - a.Gap : x,
                    a.FloatRight ? x + a.Width : x + a.Width + a.Gap};
    floats.Add(a.FloatRight, box);
    EmitPicture(a, x, y, out);
}

void THtLayoutEngine::Flush(Inline& in, const THtNode& block, THtFlow& flow, THtDisplayList& out,
                            THtFloats& floats) {
    if (in.Atoms.empty()) return;
    in.LastSpace = true;
    Lines(in.Atoms, block, flow, out, floats);
    in.Atoms.clear(); // its room stays for the next lines of the block
}

void THtLayoutEngine::Lines(const std::vector<THtAtom>& atoms, const THtNode& block, THtFlow& flow,
                            THtDisplayList& out, THtFloats& floats) {
    bool content = std::any_of(atoms.begin(), atoms.end(), [](const THtAtom& a) {
        return a.Type == THtAtom::Word || a.Type == THtAtom::Picture || a.Type == THtAtom::Break;
    });
    if (!content) {
        // Anchors and floats alone take no line.
        for (const auto& a : atoms) {
            if (a.Type == THtAtom::Anchor)
                Anchor(*a.Node, flow.Y, out);
            else if (a.Type == THtAtom::Float)
                PlaceFloat(a, flow.Y + (flow.AtTop ? 0 : flow.Pending), flow, out, floats);
        }
        return;
    }
    flow.Settle();
    const THtStyle& bs = StyleOf(block);
    THtFontMetrics strut = MetricsOf(bs);
    int strutH = strut.Ascent + strut.Descent;
    // A line-height given to the block holds for every line of text in it.
    bool blockLine = bs.LineFactor > 0 || bs.LinePx >= 0;
    int strutAbove = 0, strutBelow = 0;
    LineExtent(bs, strutAbove, strutBelow);
    int indent =
        bs.TextIndent + static_cast<int>(bs.TextIndentPercent * (flow.Right - flow.Left) / 100);
    size_t i = 0, n = atoms.size();
    std::vector<const THtAtom*> later;
    // A line that breaks back before a float it has already placed (or put
    // off to below itself) must not place that float again on the next line.
    size_t floatsDone = 0;
    // Lines of a block that wraps go below floats they cannot fit beside;
    // those of preformatted or nowrap blocks stay and run on, as in browsers.
    bool wraps = bs.WhiteSpace == wsNormal || bs.WhiteSpace == wsPreWrap;
    while (i < n) {
        int top = flow.Y;
        int l = 0, r = 0;
        bool first = flow.FirstLine;
        bool bounded = false; // a float meets the line
        auto edges = [&] {
            bounded = floats.Edges(top, strutH, flow.Left, flow.Right, l, r);
            if (first) l += indent;
        };
        edges();
        // Gather the atoms of this line.
        size_t j = i;
        int x = 0;
        long long x64 = 0;    // x unrounded, in 1/64 px
        size_t lastBreak = n; // index of the last atom after which the line may break
        bool forced = false;
        int clear = 0;
        while (j < n) {
            const THtAtom& a = atoms[j];
            if (a.Type == THtAtom::Anchor) {
                ++j;
                continue;
            }
            if (a.Type == THtAtom::Float) {
                if (j < floatsDone) {
                    ++j;
                    continue;
                }
                floatsDone = j + 1;
                // One too wide for any room goes at the top of an empty line
                // clear of floats, as in browsers, not below it.
                if (x + a.Width + a.Gap <= r - l || (x == 0 && !bounded)) {
                    PlaceFloat(a, top, flow, out, floats);
                    edges();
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
            bool over = x64 + 64LL * a.Width + a.Rest > 64LL * (r - l);
            if (over && x > 0 && lastBreak < n) {
                j = lastBreak + 1;
                break;
            }
            if (over && bounded && wraps) {
                // What the line holds so far cannot break (a word, a nobr
                // run) and does not fit beside the floats: the line starts
                // again below the nearest one.
                int next = floats.NextBottom(top);
                if (next > top) {
                    top = next;
                    edges();
                    j = i;
                    x = 0;
                    x64 = 0;
                    continue;
                }
            }
            x += a.Width;
            if (a.BreakAfter) lastBreak = j;
            x += a.SpaceWidth;
            x64 += 64LL * (a.Width + a.SpaceWidth) + a.Rest + a.SpaceRest;
            ++j;
        }
        // Line metrics.
        // A line is as high as what it holds; the block's own font counts only
        // for a line with nothing in it (as in the era's browsers, and in
        // today's compatibility mode: small print stays close, a picture
        // alone in a cell leaves no gap below it).
        // With a line-height, the block's own text brings its strut
        // along; text only inside inline elements and pictures bring their
        // own heights alone (compatibility mode's line height rule).
        bool holds = false, ownText = false;
        for (size_t k = i; k < j; ++k) {
            const THtAtom& a = atoms[k];
            holds = holds || a.Type == THtAtom::Word || a.Type == THtAtom::Picture;
            ownText = ownText || (a.Type == THtAtom::Word && a.Node && a.Node->Parent == &block);
        }
        bool noStrut = holds && (!blockLine || !ownText);
        int asc = st_.Strut ? strutAbove : noStrut ? 0 : blockLine ? strutAbove : strut.Ascent;
        int desc = st_.Strut ? strutBelow : noStrut ? 0 : blockLine ? strutBelow : strut.Descent;
        size_t last = j; // one past the last content atom of the line
        while (last > i &&
               (atoms[last - 1].Type == THtAtom::Anchor || atoms[last - 1].Type == THtAtom::Float ||
                atoms[last - 1].Type == THtAtom::Break))
            --last;
        int width = 0;
        for (size_t k = i; k < last; ++k) {
            const THtAtom& a = atoms[k];
            if (a.Type == THtAtom::Word) {
                int above = 0, below = 0;
                LineExtent(*a.Style, a.Font, above, below);
                asc = std::max(asc, above + a.Style->BaselineShift);
                desc = std::max(desc, below - a.Style->BaselineShift);
                width += a.Width + (k + 1 < last ? a.SpaceWidth : 0);
            } else if (a.Type == THtAtom::Picture) {
                if (a.Align == vaMiddle) {
                    int above = a.Height / 2 + strut.Ascent / 3;
                    asc = std::max(asc, above);
                    desc = std::max(desc, a.Height - above);
                } else if (a.Align == vaTop) {
                    desc = std::max(desc, a.Height - asc);
                } else {
                    asc = std::max(asc, a.Height - a.Drop);
                    desc = std::max(desc, a.Drop);
                }
                width += a.Width + (k + 1 < last ? a.SpaceWidth : 0);
            }
        }
        int lineH = asc + desc;
        int baseline = top + asc;
        int offset = 0;
        if (bs.Align == taCenter)
            offset = std::max(0, (r - l - width) / 2);
        else if (bs.Align == taRight)
            offset = std::max(0, r - l - width);
        // Justified lines share the room left over among their spaces; the
        // last line of a paragraph and a line ended by a break stay as they are.
        int gaps = 0, extra = 0;
        if (bs.Align == taJustify && !forced && j < n) {
            for (size_t k = i; k + 1 < last; ++k)
                if (atoms[k].SpaceWidth > 0 &&
                    (atoms[k].Type == THtAtom::Word || atoms[k].Type == THtAtom::Picture))
                    ++gaps;
            extra = std::max(0, r - l - width);
        }
        int gapIndex = 0;
        auto stretch = [&](const THtAtom& a, size_t k) {
            if (gaps == 0 || a.SpaceWidth == 0 || k + 1 >= last) return 0;
            int before = extra * gapIndex / gaps;
            ++gapIndex;
            return extra * gapIndex / gaps - before;
        };
        // Each atom at the pixel nearest to where the unrounded widths before
        // it put it.
        long long cx64 = 64LL * (l + offset);
        int cx = l + offset;
        bool lineStart = true;
        bool spaceBefore = false;
        int spaces = 1;
        size_t joinAt = 0; // the item count after the last word's item
        for (size_t k = i; k < j; ++k) {
            const THtAtom& a = atoms[k];
            if (a.Type == THtAtom::Anchor) {
                Anchor(*a.Node, top, out);
                continue;
            }
            if (k >= last) continue;
            cx = static_cast<int>((cx64 + 32) >> 6);
            if (a.Type == THtAtom::Word) {
                const THtStyle& s = *a.Style;
                int by = baseline - s.BaselineShift;
                int sw = k + 1 < last ? a.SpaceWidth : 0;
                if (s.HasBackground && s.Display == dsInline) {
                    THtFontMetrics m = FontMetrics(a.Font);
                    THtItem& f = out.Items.emplace_back();
                    f.Box = {cx, by - m.Ascent, cx + a.Width + sw, by + m.Descent};
                    f.Colour = s.Background;
                }
                if (a.Disclosure) DisclosureMarker(a, cx, by, out);
                if (a.Joined && !lineStart && out.Items.size() == joinAt) {
                    THtItem& t = out.Items.back();
                    t.Text.append(a.Text);
                    t.Box.Right = cx + a.Width;
                } else if (!a.Text.empty()) {
                    THtItem& t = out.Items.emplace_back();
                    t.Type = THtItem::ikText;
                    t.Box = {cx, top, cx + a.Width, top + lineH};
                    t.Baseline = by;
                    t.Font = a.Font;
                    t.Colour = s.Colour;
                    t.Link = s.Link;
                    t.LinkUnderline = s.Link >= 0 && s.LinkUnderline;
                    t.LineStart = lineStart;
                    if (lineStart) t.BlankLines = static_cast<uint16_t>(std::exchange(blank_, 0));
                    t.SpaceBefore = spaceBefore && !lineStart;
                    t.Spaces = static_cast<uint16_t>(std::clamp(spaces, 1, 1000));
                    t.Text.assign(a.Text);
                    t.Node = a.Node;
                    lineStart = false;
                }
                joinAt = out.Items.size();
                spaceBefore = a.SpaceWidth > 0;
                spaces = a.Spaces;
                cx64 += 64LL * (a.Width + sw + stretch(a, k)) + a.Rest +
                        (k + 1 < last ? a.SpaceRest : 0);
            } else if (a.Type == THtAtom::Picture) {
                int y = a.Align == vaTop      ? top
                        : a.Align == vaMiddle ? baseline - (a.Height / 2 + strut.Ascent / 3)
                                              : baseline - a.Height + a.Drop;
                EmitPicture(a, cx, y, out);
                spaceBefore = a.SpaceWidth > 0;
                spaces = a.Spaces;
                cx64 += 64LL * (a.Width + (k + 1 < last ? a.SpaceWidth : 0) + stretch(a, k)) +
                        a.Rest + (k + 1 < last ? a.SpaceRest : 0);
            }
        }
        if (marker_.Active && last > i) {
            marker_.Active = false;
            const THtStyle& ms = *marker_.Style;
            // A float beside the item's first line takes its marker along
            // to where the line starts, as browsers do, instead of leaving
            // it on the float.
            int contentLeft = std::max(marker_.ContentLeft, first ? l - indent : l);
            if (ms.ListStyle == lsDisc || ms.ListStyle == lsCircle || ms.ListStyle == lsSquare) {
                Bullet(ms, contentLeft, baseline, out);
            } else if (!marker_.Text.empty()) {
                int f = FontOf(ms);
                int mw = host_.TextWidth(f, marker_.Text);
                THtItem t;
                t.Type = THtItem::ikText;
                // The number ends a space short of the text, as if followed by one.
                int gap = host_.TextWidth(f, " ");
                t.Box = {contentLeft - gap - mw, top, contentLeft - gap, top + lineH};
                t.Baseline = baseline;
                t.Font = f;
                t.Colour = ms.Colour;
                t.Text = marker_.Text;
                t.LineStart = true;
                t.Marker = true;
                out.Items.push_back(std::move(t));
                // The item's own first text then continues the marker's line.
                for (size_t q = out.Items.size() - 1; q-- > contextStart_;) {
                    THtItem& it = out.Items[q];
                    if (it.Type == THtItem::ikText && it.Box.Top == top && it.LineStart) {
                        it.LineStart = false;
                        it.SpaceBefore = true;
                        std::rotate(out.Items.begin() + static_cast<long>(q), out.Items.end() - 1,
                                    out.Items.end());
                        break;
                    }
                    if (it.Box.Top != top) break;
                }
            }
        }
        flow.Y = top + lineH;
        flow.FirstLine = false;
        if (forced && lineStart)
            blank_ = std::min(blank_ + 1, 1000); // a line ended by a break, empty
        for (const THtAtom* f : later)
            PlaceFloat(*f, flow.Y, flow, out, floats);
        later.clear();
        if (clear) {
            int y = flow.Y;
            if (clear & 1) y = std::max(y, floats.SideBottom(false));
            if (clear & 2) y = std::max(y, floats.SideBottom(true));
            flow.Y = y;
        }
        i = j;
    }
}

void THtLayoutEngine::InlineIntrinsic(const std::vector<THtAtom>& atoms, int& minW, int& maxW) {
    // A float met inside a run that cannot break (nobr) is placed beside
    // that run's line, so the narrowest width holds both, as in browsers.
    // Widths add up unrounded (in 1/64 px), as lines do, and are rounded up.
    auto px = [](long long w64) { return static_cast<int>(std::min((w64 + 63) >> 6, 1LL << 30)); };
    long long line = 0, piece = 0;
    int pieceFloats = 0;
    for (size_t k = 0; k < atoms.size(); ++k) {
        const THtAtom& a = atoms[k];
        if (a.Type == THtAtom::Break) {
            maxW = std::max(maxW, px(line));
            minW = std::max(minW, px(piece) + pieceFloats);
            line = piece = pieceFloats = 0;
            continue;
        }
        if (a.Type == THtAtom::Anchor) continue;
        if (a.Type == THtAtom::Float) {
            minW = std::max(minW, a.Width + a.Gap);
            if (piece > 0) pieceFloats += a.Width + a.Gap;
            line += 64LL * (a.Width + a.Gap);
            continue;
        }
        piece += a.Narrow > 0 ? 64LL * a.Narrow : 64LL * a.Width + a.Rest;
        minW = std::max(minW, px(piece) + pieceFloats);
        line += 64LL * (a.Width + a.SpaceWidth) + a.Rest + a.SpaceRest;
        if (a.BreakAfter)
            piece = pieceFloats = 0;
        else
            piece += 64LL * a.SpaceWidth + a.SpaceRest;
    }
    maxW = std::max(maxW, px(line));
    minW = std::max(minW, px(piece) + pieceFloats);
}

void THtLayoutEngine::DisclosureMarker(const THtAtom& a, int left, int baseline,
                                       THtDisplayList& out) {
    // A filled triangle 0.4em across its base, sitting on the baseline a
    // little off the left edge, one row of pixels at a time.
    int size = std::max(3, RoundPx(a.Style->FontSize * 0.4));
    int x = left + std::max(1, size / 4), top = baseline - size;
    for (int k = 0; k < size; ++k) {
        THtItem& f = out.Items.emplace_back();
        f.Type = THtItem::ikFill;
        f.Colour = a.Style->Colour;
        f.Link = a.Style->Link;
        if (a.Disclosure == 2) { // pointing down: rows narrowing to the tip
            int half = (size - k) / 2;
            f.Box = {x + size / 2 - half, top + k, x + size / 2 + half + 1, top + k + 1};
        } else { // pointing right: rows widening to the middle
            int w = std::min(k, size - 1 - k) + 1;
            f.Box = {x, top + k, x + w, top + k + 1};
        }
    }
}

void THtLayoutEngine::Bullet(const THtStyle& s, int contentLeft, int baseline,
                             THtDisplayList& out) {
    // A third of the ascent across, its top 0.45em above the baseline and
    // its right edge 7px and 0.3em short of the content: where browsers put
    // theirs (5px, 7px up and 11px off at 16px).
    int ascent = FontMetrics(FontOf(s)).Ascent;
    int size = std::max(2, (ascent * 2 / 3 + 1) / 2);
    int em = s.FontSizePx;
    int right = contentLeft - 7 - em * 3 / 10;
    int top = baseline - (em * 9 + 10) / 20;
    THtItem& b = out.Items.emplace_back();
    b.Box = {right - size, top, right, top + size};
    b.Colour = s.Colour;
    if (s.ListStyle == lsSquare) {
        b.Type = THtItem::ikFill;
    } else {
        b.Type = THtItem::ikEllipse;
        if (s.ListStyle == lsCircle) {
            // The ring lies around the disc's box, so the hole shows.
            b.Outline = true;
            b.Box = {b.Box.Left - 1, b.Box.Top - 1, b.Box.Right + 1, b.Box.Bottom + 1};
        }
    }
}

void THtLayoutEngine::Inline::PutBox(const THtAtom& box) {
    for (auto r = Atoms.rbegin(); r != Atoms.rend(); ++r)
        if (r->Type == THtAtom::Word || r->Type == THtAtom::Picture) {
            r->BreakAfter = true;
            break;
        }
    Atoms.push_back(box);
    Atoms.back().BreakAfter = true;
    LastSpace = false;
}
