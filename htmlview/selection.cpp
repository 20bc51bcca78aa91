// Text positions and keyboard selection (see selection.h).
#include "htmlview/selection.h"

#include <algorithm>
#include <climits>
#include <string_view>

THtTextPos TextPosAt(const THtDisplayList& list, THtHost* host, int x, int y) {
    THtTextPos best;
    long long bestDy = LLONG_MAX, bestDx = LLONG_MAX;
    for (size_t i = 0; i < list.Items.size(); ++i) {
        const THtItem& it = list.Items[i];
        if (it.Type != THtItem::ikText) continue;
        long long dy = y < it.Box.Top       ? it.Box.Top - y
                       : y >= it.Box.Bottom ? y - it.Box.Bottom + 1
                                            : 0;
        long long dx = x < it.Box.Left     ? it.Box.Left - x
                       : x >= it.Box.Right ? x - it.Box.Right + 1
                                           : 0;
        if (dy < bestDy || (dy == bestDy && dx < bestDx)) {
            bestDy = dy;
            bestDx = dx;
            best.Item = static_cast<int>(i);
        }
    }
    if (best.Item < 0) return best;
    const THtItem& it = list.Items[static_cast<size_t>(best.Item)];
    // Text below the item's line counts as after it, above as before it.
    if (y >= it.Box.Bottom || x >= it.Box.Right) {
        best.Char = static_cast<int>(it.Text.size());
        return best;
    }
    if (y < it.Box.Top || x <= it.Box.Left || !host) return best;
    // The first character whose middle is right of x. Widths of longer
    // starts are never less, so the search halves the text (a long word
    // would take a measure of every start of it otherwise).
    std::string_view text(it.Text);
    auto width = [&](size_t k) { return k == 0 ? 0 : host->TextWidth(it.Font, text.substr(0, k)); };
    size_t lo = 1, hi = text.size() + 1; // the answer k, with Char k - 1; size + 1: none
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (it.Box.Left + (width(mid - 1) + width(mid)) / 2 > x)
            hi = mid;
        else
            lo = mid + 1;
    }
    best.Char = static_cast<int>(lo - 1);
    return best;
}

namespace {

// The next text item that is no marker, step -1 or +1 from item; -1 for none.
int NextText(const THtDisplayList& list, int item, int step) {
    for (int i = item + step; i >= 0 && i < static_cast<int>(list.Items.size()); i += step) {
        const THtItem& it = list.Items[static_cast<size_t>(i)];
        if (it.Type == THtItem::ikText && !it.Marker) return i;
    }
    return -1;
}

// Where e's character is across.
int XOf(const THtItem& it, const THtTextPos& e, THtHost* host) {
    return it.Box.Left + (host ? host->TextWidth(it.Font, std::string_view(it.Text).substr(
                                                              0, static_cast<size_t>(e.Char)))
                               : 0);
}

} // namespace

bool MoveSelectionEnd(const THtDisplayList& list, THtHost* host, THtSelectMove move,
                      THtSelection& sel, THtSelectView& view) {
    if (sel.End.Item < 0 || static_cast<size_t>(sel.End.Item) >= list.Items.size()) {
        // No selection yet: it starts at the first text in the window.
        THtTextPos p = TextPosAt(list, host, view.X, view.Y);
        if (p.Item < 0) return false;
        p.Char = 0;
        if (list.Items[static_cast<size_t>(p.Item)].Marker) p.Item = NextText(list, p.Item, 1);
        if (p.Item < 0) return false;
        sel.Start = sel.End = sel.Anchor = p;
    }
    auto item = [&](int i) -> const THtItem& { return list.Items[static_cast<size_t>(i)]; };
    auto end = [&](int i) { return THtTextPos{i, static_cast<int>(item(i).Text.size())}; };
    THtTextPos e = sel.End;
    const THtItem& it = item(e.Item);
    int len = static_cast<int>(it.Text.size());
    // First (step -1) or last (+1) text of item's line: the texts of a line
    // share its top, and a line start begins another.
    auto lineOf = [&](int i, int step) {
        for (int k = i;;) {
            const THtItem& at = item(k);
            if (step < 0 && at.LineStart) return k;
            int n = NextText(list, k, step);
            if (n < 0) return k;
            const THtItem& next = item(n);
            if (next.Box.Top != at.Box.Top || (step > 0 && next.LineStart)) return k;
            k = n;
        }
    };
    switch (move) {
    case smRight:
        if (e.Char < len)
            ++e.Char;
        else if (int n = NextText(list, e.Item, 1); n >= 0)
            e = {n, 0};
        break;
    case smLeft:
        if (e.Char > 0)
            --e.Char;
        else if (int n = NextText(list, e.Item, -1); n >= 0)
            e = end(n);
        break;
    case smUp:
    case smDown: {
        // The same place on the line above or below.
        bool up = move == smUp;
        int x = XOf(it, e, host);
        // The nearest line of text above or below (past any margin).
        int y = -1;
        for (const auto& o : list.Items) {
            if (o.Type != THtItem::ikText || o.Marker) continue;
            if (up && o.Box.Bottom <= it.Box.Top) y = std::max(y, o.Box.Bottom - 1);
            if (!up && o.Box.Top >= it.Box.Bottom && (y < 0 || o.Box.Top < y)) y = o.Box.Top;
        }
        if (y >= 0) {
            THtTextPos p = TextPosAt(list, host, x, y);
            if (p.Item >= 0 && item(p.Item).Marker) p = {NextText(list, p.Item, 1), 0};
            if (p.Item >= 0) e = p;
        }
        break;
    }
    case smPageUp:
    case smPageDown: {
        // A page up or down at the same x; the window goes along with it.
        bool down = move == smPageDown;
        int x = XOf(it, e, host);
        int y = down ? it.Box.Top + view.Page : it.Box.Top - view.Page;
        int first = NextText(list, -1, 1),
            last = NextText(list, static_cast<int>(list.Items.size()), -1);
        if (first < 0 || last < 0) break;
        THtTextPos p;
        if (down && y >= item(last).Box.Bottom) {
            p = end(last); // past the end
        } else if (!down && y < item(first).Box.Top) {
            p = {first, 0};
        } else {
            // The line nearest that height, at x on it.
            p = TextPosAt(list, host, x, y);
            if (p.Item >= 0) p = TextPosAt(list, host, x, item(p.Item).Box.Top);
            if (p.Item >= 0 && item(p.Item).Marker) p = {NextText(list, p.Item, 1), 0};
        }
        if (p.Item < 0) break;
        view.Y += item(p.Item).Box.Top - it.Box.Top;
        e = p;
        break;
    }
    case smDocumentStart:
        // The start of the document's text, and the window to the top.
        if (int first = NextText(list, -1, 1); first >= 0) e = {first, 0};
        view.Y = 0;
        break;
    case smLineStart:
        e = {lineOf(e.Item, -1), 0};
        break;
    case smLineEnd:
        e = end(lineOf(e.Item, 1));
        break;
    case smDocumentEnd:
        if (int last = NextText(list, static_cast<int>(list.Items.size()), -1); last >= 0)
            e = end(last);
        view.Y = view.MaxY;
        break;
    }
    sel.End = e;
    // Keep the moving end in the window.
    const THtRect& box = item(e.Item).Box;
    if (box.Top < view.Y)
        view.Y = box.Top;
    else if (box.Bottom > view.Y + view.Height)
        view.Y = box.Bottom - view.Height;
    if (box.Left < view.X)
        view.X = box.Left;
    else if (box.Right > view.X + view.Width)
        view.X = box.Right - view.Width;
    return true;
}
