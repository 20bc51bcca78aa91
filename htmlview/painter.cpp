// The painter: reads a display list and draws through the host.
#include <algorithm>
#include <cmath>

#include "htmlview/docview.h"

namespace {

constexpr THtColor kSelectionBack = 0x6A240A; // dark blue, 0x00BBGGRR
constexpr THtColor kSelectionText = 0xFFFFFF;

THtRect Shift(const THtRect& r, int dx, int dy) {
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// Tiles of a background over its box, only those in clip; a box that would
// take an absurd number of tiles (a 1x1 picture over a page) is left plain.
void PaintTiles(THtHost& host, const THtItem& it, const THtRect& clip, int dx, int dy) {
    int w = it.TileWidth, h = it.TileHeight;
    if (w <= 0 || h <= 0) return;
    THtRect area{std::max(it.Box.Left, clip.Left), std::max(it.Box.Top, clip.Top),
                 std::min(it.Box.Right, clip.Right), std::min(it.Box.Bottom, clip.Bottom)};
    if (area.Empty()) return;
    long long tiles = (static_cast<long long>(area.Width()) / w + 2) * (area.Height() / h + 2);
    if (tiles > 100000) return;
    auto first = [](int from, int origin, int size) {
        return from - (((from - origin) % size) + size) % size;
    };
    THtRect to = Shift(area, dx, dy);
    int ox = it.Box.Left - it.TileDX, oy = it.Box.Top - it.TileDY;
    for (int y = first(area.Top, oy, h); y < area.Bottom; y += h)
        for (int x = first(area.Left, ox, w); x < area.Right; x += w) {
            THtRect tile{x, y, x + w, y + h};
            THtRect at = Shift(tile, dx, dy);
            if (x >= area.Left && y >= area.Top && x + w <= area.Right && y + h <= area.Bottom)
                host.DrawPicture(it.Picture, at);
            else
                host.DrawPictureClipped(it.Picture, at, to);
        }
}

} // namespace

void THtHost::DrawWords(int font, int baselineY, std::string_view text,
                        const std::vector<TWordAt>& words, THtColor colour) {
    // Word widths are rounded one by one: a word whose place differs from
    // where the text before it would put it starts a new call.
    size_t from = 0;
    for (size_t i = 1; i <= words.size(); ++i) {
        size_t start = words[from].Offset;
        if (i < words.size() &&
            words[i].X ==
                words[from].X + TextWidth(font, text.substr(start, words[i].Offset - start)))
            continue;
        size_t end = i < words.size() ? words[i].Offset - 1 : text.size();
        DrawText(font, words[from].X, baselineY, text.substr(start, end - start), colour);
        from = i;
    }
}

namespace {
// One paint: paints an item, or a run of words from it, and says the last
// item it took.
struct TItemPainter {
    THtHost& host;
    const THtDisplayList& list;
    const THtPaintState& st;
    const THtRect& clip;
    int dx, dy;
    std::string run;
    std::vector<THtHost::TWordAt> words;
    size_t Paint(size_t i);
};
} // namespace

void PaintDisplayList(THtHost& host, const THtDisplayList& list, const THtPaintState& st,
                      const THtRect& clip, int dx, int dy, const THtItemIndex* index) {
    host.FillRect(Shift(clip, dx, dy), st.Background);
    if (st.BackgroundPicture >= 0 && st.PictureWidth > 0 && st.PictureHeight > 0) {
        // Tiles from the document's origin, so they scroll with the text.
        int w = st.PictureWidth, h = st.PictureHeight;
        long long tiles = (static_cast<long long>(clip.Width()) / w + 2) * (clip.Height() / h + 2);
        if (tiles < 100000) {
            for (int y = clip.Top - ((clip.Top % h) + h) % h; y < clip.Bottom; y += h)
                for (int x = clip.Left - ((clip.Left % w) + w) % w; x < clip.Right; x += w)
                    host.DrawPicture(st.BackgroundPicture, Shift({x, y, x + w, y + h}, dx, dy));
        }
    }
    TItemPainter painter{host, list, st, clip, dx, dy, {}, {}};
    if (!index) {
        for (size_t i = 0; i < list.Items.size(); ++i)
            i = painter.Paint(i);
        return;
    }
    // The same items in the same order, of those the index gives; a run of
    // words painted together is not painted again.
    std::vector<uint32_t> items;
    index->ItemsIn(clip.Top, clip.Bottom, items);
    size_t next = 0;
    for (uint32_t i : items)
        if (i >= next) next = painter.Paint(i) + 1;
}

size_t TItemPainter::Paint(size_t i) {
    THtTextPos a = st.SelStart, b = st.SelEnd;
    bool selection = a.Item >= 0 && a < b;
    const THtItem& it = list.Items[i];
    if (!it.Box.Intersects(clip) && it.Type != THtItem::ikText) return i;
    if (it.Type == THtItem::ikText && (it.Box.Bottom < clip.Top || it.Box.Top > clip.Bottom))
        return i;
    switch (it.Type) {
    case THtItem::ikFill:
        host.FillRect(Shift(it.Box, dx, dy), it.Colour);
        break;
    case THtItem::ikBox:
        break;
    case THtItem::ikEllipse:
        host.DrawEllipse(Shift(it.Box, dx, dy), it.Colour, !it.Outline);
        break;
    case THtItem::ikPicture:
        if (it.Tiled)
            PaintTiles(host, it, clip, dx, dy);
        else
            host.DrawPicture(it.Picture, Shift(it.Box, dx, dy));
        break;
    case THtItem::ikText: {
        THtColor colour = it.Link >= 0 && it.Link == st.HoverLink ? st.OverLink : it.Colour;
        int x = it.Box.Left + dx, base = it.Baseline + dy;
        int item = static_cast<int>(i);
        size_t from = 0, to = 0;
        if (selection && item >= a.Item && item <= b.Item) {
            from = item == a.Item ? static_cast<size_t>(a.Char) : 0;
            to = item == b.Item ? static_cast<size_t>(b.Char) : it.Text.size();
            from = std::min(from, it.Text.size());
            to = std::min(to, it.Text.size());
        }
        std::string_view text(it.Text);
        if (to > from) {
            int x0 = x + host.TextWidth(it.Font, text.substr(0, from));
            int x1 = x + host.TextWidth(it.Font, text.substr(0, to));
            // The space before a word is selected with it when the
            // word before it is too.
            if (from == 0 && item > a.Item && it.SpaceBefore && !it.LineStart) {
                const THtItem& prev = list.Items[i - 1];
                if (prev.Type == THtItem::ikText && prev.Box.Right < it.Box.Left)
                    host.FillRect({prev.Box.Right + dx, it.Box.Top + dy, x0, it.Box.Bottom + dy},
                                  kSelectionBack);
            }
            host.DrawText(it.Font, x, base, text, colour);
            host.FillRect({x0, it.Box.Top + dy, x1, it.Box.Bottom + dy}, kSelectionBack);
            host.DrawText(it.Font, x0, base, text.substr(from, to - from), kSelectionText);
        } else {
            // Words of one line in one font and colour go out in one
            // call: a call per word is what costs on a real device.
            run.assign(text);
            words.assign(1, {0, x});
            size_t k = i;
            while (k + 1 < list.Items.size()) {
                const THtItem& next = list.Items[k + 1];
                if (next.Type != THtItem::ikText || next.Font != it.Font ||
                    next.Baseline != it.Baseline || !next.SpaceBefore || next.LineStart ||
                    next.Colour != it.Colour ||
                    (next.Link >= 0 && next.Link == st.HoverLink) !=
                        (it.Link >= 0 && it.Link == st.HoverLink) ||
                    (selection && static_cast<int>(k + 1) >= a.Item &&
                     static_cast<int>(k + 1) <= b.Item))
                    break;
                run += ' ';
                words.push_back({run.size(), next.Box.Left + dx});
                run += next.Text;
                if (next.LinkUnderline && !st.NoLinkUnderline) {
                    // A link's line runs on under the space within it.
                    const THtItem& prev = list.Items[k];
                    int from = prev.Link == next.Link && prev.LinkUnderline ? prev.Box.Right
                                                                            : next.Box.Left;
                    int uy = next.Baseline + dy + 1 + (next.Box.Bottom - next.Baseline) / 4;
                    host.FillRect({from + dx, uy, next.Box.Right + dx, uy + 1}, colour);
                }
                ++k;
            }
            if (words.size() == 1)
                host.DrawText(it.Font, x, base, text, colour);
            else
                host.DrawWords(it.Font, base, run, words, colour);
            if (it.LinkUnderline && !st.NoLinkUnderline) {
                int uy = base + 1 + (it.Box.Bottom - it.Baseline) / 4;
                host.FillRect({x, uy, it.Box.Right + dx, uy + 1}, colour);
            }
            return k;
        }
        if (it.LinkUnderline && !st.NoLinkUnderline) {
            int uy = base + 1 + (it.Box.Bottom - it.Baseline) / 4;
            host.FillRect({x, uy, it.Box.Right + dx, uy + 1}, colour);
        }
        break;
    }
    }
    return i;
}

THtItemIndex::THtItemIndex(const THtDisplayList& list) {
    // Rows of bands; an item taller than many bands is listed apart, so
    // that the index stays about the size of the list.
    constexpr int kMaxBands = 32;
    auto span = [](const THtItem& it, int& from, int& to) {
        from = std::max(0, it.Box.Top) / kBand;
        to = std::max(it.Box.Top, it.Box.Bottom);
        to = std::max(0, to) / kBand;
    };
    int bands = 0;
    for (const auto& it : list.Items) {
        int from, to;
        span(it, from, to);
        if (to - from < kMaxBands) bands = std::max(bands, to + 1);
    }
    starts_.assign(static_cast<size_t>(bands) + 1, 0);
    for (const auto& it : list.Items) {
        int from, to;
        span(it, from, to);
        if (to - from >= kMaxBands) continue;
        for (int b = from; b <= to; ++b)
            ++starts_[static_cast<size_t>(b) + 1];
    }
    for (size_t b = 1; b < starts_.size(); ++b)
        starts_[b] += starts_[b - 1];
    items_.resize(starts_.back());
    std::vector<uint32_t> fill(starts_.begin(), starts_.end() - 1);
    for (size_t i = 0; i < list.Items.size(); ++i) {
        int from, to;
        span(list.Items[i], from, to);
        if (to - from >= kMaxBands) {
            tall_.push_back(
                {static_cast<uint32_t>(i), list.Items[i].Box.Top, list.Items[i].Box.Bottom});
            continue;
        }
        for (int b = from; b <= to; ++b)
            items_[fill[static_cast<size_t>(b)]++] = static_cast<uint32_t>(i);
    }
}

void THtItemIndex::ItemsIn(int top, int bottom, std::vector<uint32_t>& out) const {
    out.clear();
    if (bottom < top) return;
    size_t bands = starts_.empty() ? 0 : starts_.size() - 1;
    size_t from = static_cast<size_t>(std::max(0, top) / kBand),
           to = static_cast<size_t>(std::max(0, bottom) / kBand);
    for (size_t b = from; b <= to && b < bands; ++b)
        out.insert(out.end(), items_.begin() + starts_[b], items_.begin() + starts_[b + 1]);
    for (const TTall& t : tall_)
        if (t.Top <= bottom && t.Bottom >= top) out.push_back(t.Item);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void THtHost::DrawEllipse(const THtRect& r, THtColor colour, bool filled) {
    if (r.Empty()) return;
    // Each row takes the part of the ellipse its middle crosses; an
    // outline is that less the part of the ellipse one pixel inside.
    double cx = (r.Left + r.Right) / 2.0, cy = (r.Top + r.Bottom) / 2.0;
    auto half = [](double a, double b, double dy) {
        if (a <= 0 || b <= 0 || std::fabs(dy) >= b) return -1.0;
        return a * std::sqrt(1 - (dy / b) * (dy / b));
    };
    double a = r.Width() / 2.0, b = r.Height() / 2.0;
    for (int y = r.Top; y < r.Bottom; ++y) {
        double dy = y + 0.5 - cy;
        double outer = half(a, b, dy);
        if (outer < 0) continue;
        int x0 = static_cast<int>(std::lround(cx - outer)),
            x1 = static_cast<int>(std::lround(cx + outer));
        if (x1 <= x0) x0 = static_cast<int>(std::floor(cx - 0.5)), x1 = x0 + 1;
        double inner = filled ? -1 : half(a - 1, b - 1, dy);
        int i0 = inner < 0 ? x1 : std::max(x0 + 1, static_cast<int>(std::lround(cx - inner)));
        int i1 = inner < 0 ? x1 : std::min(x1 - 1, static_cast<int>(std::lround(cx + inner)));
        if (i1 <= i0) {
            FillRect({x0, y, x1, y + 1}, colour);
        } else {
            FillRect({x0, y, i0, y + 1}, colour);
            FillRect({i1, y, x1, y + 1}, colour);
        }
    }
}
