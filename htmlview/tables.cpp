// Automatic table layout.
//
// The grid is built from the rows (directly in the table or in its row
// groups) with colspan and rowspan; each column gets the narrowest and
// widest widths of its cells (cells' width attributes raise them), spanning
// cells then widen the columns they span, and the table's width (its width
// attribute, else its widest content within the space available) is shared
// out: widest widths first, and when they do not fit, the narrowest plus a
// share of the rest in proportion to what each column would like more.
#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <string>

#include "htmlview/layout_engine.h"

namespace {

constexpr int kMaxColumns = 1000;
constexpr int kMaxRows = 20000;

struct Cell {
    const THtNode* Node = nullptr;
    int Row = 0, Col = 0, RowSpan = 1, ColSpan = 1;
    int Min = 0, Max = 0;
    int Fixed = -1;    // width attribute in pixels
    int Percent = -1;  // width attribute in percent
    int MinHeight = 0;
    // The content, laid out at the cell's origin: items [From, To) of the
    // table's list of parts, and its anchors.
    size_t From = 0, To = 0;
    std::map<std::string, int> Anchors;
    int ContentHeight = 0;
};

struct Grid {
    std::vector<Cell> Cells;
    std::vector<const THtNode*> Rows;
    int Columns = 0;
    std::vector<const THtNode*> Captions;  // all shown above the table, in order
    std::vector<std::vector<bool>> Used;  // [row][col], rows past Rows.size() left over from another table
};

void ReadWidth(const THtNode& n, int& fixed, int& percent) {
    fixed = percent = -1;
    const std::string* v = n.Attr("width");
    if (!v) return;
    int k = AttrInt(n, "width", -1);
    if (k <= 0) return;
    if (v->find('%') != std::string::npos) percent = std::min(k, 100);
    else fixed = std::min(k, 100000);
}

// Fills g (whose vectors keep their room from the table before).
void BuildGrid(const THtNode& table, Grid& g) {
    g.Cells.clear();
    g.Rows.clear();
    g.Columns = 0;
    g.Captions.clear();
    auto rowsOf = [&](const THtNode& parent, auto& self) -> void {
        for (const auto& c : parent.Children) {
            if (c->Is("tr")) {
                if (static_cast<int>(g.Rows.size()) < kMaxRows) g.Rows.push_back(c.get());
            } else if (c->Is("tbody") || c->Is("thead") || c->Is("tfoot")) {
                self(*c, self);
            } else if (c->Is("caption")) {
                g.Captions.push_back(c.get());
            }
        }
    };
    rowsOf(table, rowsOf);
    int nrows = static_cast<int>(g.Rows.size());
    std::vector<std::vector<bool>>& used = g.Used;
    if (used.size() < g.Rows.size()) used.resize(g.Rows.size());
    for (size_t r = 0; r < g.Rows.size(); ++r) used[r].clear();
    for (int r = 0; r < nrows; ++r) {
        int col = 0;
        for (const auto& c : g.Rows[static_cast<size_t>(r)]->Children) {
            if (!c->Is("td") && !c->Is("th")) continue;
            auto& row = used[static_cast<size_t>(r)];
            while (col < static_cast<int>(row.size()) && row[static_cast<size_t>(col)]) ++col;
            if (col >= kMaxColumns) break;
            Cell cell;
            cell.Node = c.get();
            cell.Row = r;
            cell.Col = col;
            cell.ColSpan = std::clamp(AttrInt(*c, "colspan", 1), 1, kMaxColumns - col);
            int rs = AttrInt(*c, "rowspan", 1);
            cell.RowSpan = rs <= 0 ? nrows - r : std::clamp(rs, 1, nrows - r);
            ReadWidth(*c, cell.Fixed, cell.Percent);
            cell.MinHeight = std::clamp(AttrInt(*c, "height", 0), 0, 100000);
            for (int rr = r; rr < r + cell.RowSpan; ++rr) {
                auto& ur = used[static_cast<size_t>(rr)];
                if (static_cast<int>(ur.size()) < col + cell.ColSpan) ur.resize(static_cast<size_t>(col + cell.ColSpan), false);
                for (int cc = col; cc < col + cell.ColSpan; ++cc) ur[static_cast<size_t>(cc)] = true;
            }
            g.Columns = std::max(g.Columns, col + cell.ColSpan);
            col += cell.ColSpan;
            g.Cells.push_back(std::move(cell));
        }
    }
}

struct Frame {
    int Border = 0, Spacing = 2, Padding = 1;
};

Frame ReadFrame(const THtNode& table) {
    Frame f;
    if (const std::string* b = table.Attr("border")) f.Border = b->empty() ? 1 : std::clamp(AttrInt(table, "border", 1), 0, 100);
    f.Spacing = std::clamp(AttrInt(table, "cellspacing", 2), 0, 1000);
    f.Padding = std::clamp(AttrInt(table, "cellpadding", 1), 0, 1000);
    return f;
}

// Spreads extra over the columns first..first+span, in proportion to weights
// (evenly when they are all zero).
void Spread(std::vector<int>& cols, const std::vector<int>& weights, int first, int span, int extra) {
    if (extra <= 0 || span <= 0) return;
    long long total = 0;
    for (int c = first; c < first + span; ++c) total += weights[static_cast<size_t>(c)];
    int given = 0;
    for (int c = first; c < first + span; ++c) {
        int share = total > 0 ? static_cast<int>(static_cast<long long>(extra) * weights[static_cast<size_t>(c)] / total)
                              : extra / span;
        cols[static_cast<size_t>(c)] += share;
        given += share;
    }
    cols[static_cast<size_t>(first + span - 1)] += extra - given;
}

// Moves items [from, to) of parts to the end of out, and anchors into
// out's (the first of a name stays), offset by (dx, dy).
void MoveOut(std::vector<THtItem>& parts, size_t from, size_t to, const std::map<std::string, int>& anchors, int dx,
             int dy, THtDisplayList& out) {
    for (size_t k = from; k < to; ++k) {
        THtItem& it = out.Items.emplace_back(std::move(parts[k]));
        it.Box.Left += dx;
        it.Box.Right += dx;
        it.Box.Top += dy;
        it.Box.Bottom += dy;
        it.Baseline += dy;
    }
    for (const auto& [name, y] : anchors) out.Anchors.emplace(name, y + dy);
}

}  // namespace

struct THtColumns {
    std::vector<int> Min, Max, Percent;
    std::vector<int> Fixed;  // widest width given to a cell of the column, padding included; 0 for none
};

// What laying out or measuring one table needs, kept by depth of nesting
// for the next table at that depth: tables then reuse room instead of
// asking for it again.
struct THtTableWork {
    Grid G;
    THtColumns Cols;
    std::vector<int> Widths, ColX, Heights, RowY, Weights;
    std::vector<bool> Given;
    THtDisplayList Parts;  // the cells' and caption's content, at their own origins
};

void THtTableWorkFree::operator()(THtTableWork* w) const { delete w; }

THtTableWork& THtLayoutEngine::EnterTable() {
    if (tableDepth_ == tableWork_.size()) {
        tableWork_.emplace_back();
        tableWork_.back().reset(new THtTableWork);
    }
    THtTableWork& w = *tableWork_[tableDepth_++];
    w.Parts.Items.clear();
    w.Parts.Anchors.clear();
    return w;
}

void THtLayoutEngine::LeaveTable() {
    THtTableWork& w = *tableWork_[--tableDepth_];
    w.Parts.Items.clear();
    w.Parts.Anchors.clear();
    w.G.Cells.clear();
}

namespace {

// Holds the work of a depth for one table.
struct TableScope {
    THtLayoutEngine& Engine;
    THtTableWork& Work;
    explicit TableScope(THtLayoutEngine& e) : Engine(e), Work(e.EnterTable()) {}
    ~TableScope() { Engine.LeaveTable(); }
    TableScope(const TableScope&) = delete;
    TableScope& operator=(const TableScope&) = delete;
};

}  // namespace

static void Columns(THtLayoutEngine& e, Grid& g, const Frame& f, THtColumns& c) {
    size_t n = static_cast<size_t>(g.Columns);
    c.Min.assign(n, 0);
    c.Max.assign(n, 0);
    c.Percent.assign(n, -1);
    c.Fixed.assign(n, 0);
    int pad = 2 * f.Padding + (f.Border > 0 ? 2 : 0);
    for (auto& cell : g.Cells) {
        e.Intrinsic(*cell.Node, cell.Min, cell.Max);
        cell.Min += pad;
        cell.Max += pad;
        // A width given to a cell is that of its content, inside the padding.
        if (cell.Fixed > 0) cell.Max = std::max(cell.Min, cell.Fixed + pad);
        if (e.StyleOf(*cell.Node).WhiteSpace == wsNoWrap) cell.Min = cell.Max;
    }
    for (const auto& cell : g.Cells) {
        if (cell.ColSpan != 1) continue;
        size_t k = static_cast<size_t>(cell.Col);
        c.Min[k] = std::max(c.Min[k], cell.Min);
        c.Max[k] = std::max(c.Max[k], cell.Max);
        if (cell.Percent > 0) c.Percent[k] = std::max(c.Percent[k], cell.Percent);
        if (cell.Fixed > 0) c.Fixed[k] = std::max(c.Fixed[k], cell.Fixed + pad);
    }
    for (const auto& cell : g.Cells) {
        if (cell.ColSpan == 1) continue;
        int spacing = (cell.ColSpan - 1) * f.Spacing;
        int haveMin = spacing, haveMax = spacing;
        for (int k = cell.Col; k < cell.Col + cell.ColSpan; ++k) {
            haveMin += c.Min[static_cast<size_t>(k)];
            haveMax += c.Max[static_cast<size_t>(k)];
        }
        Spread(c.Min, c.Max, cell.Col, cell.ColSpan, cell.Min - haveMin);
        Spread(c.Max, c.Max, cell.Col, cell.ColSpan, cell.Max - haveMax);
    }
    for (size_t k = 0; k < n; ++k) c.Max[k] = std::max(c.Max[k], c.Min[k]);
}

void THtLayoutEngine::TableIntrinsic(const THtNode& table, int& minW, int& maxW) {
    TableScope scope(*this);
    Grid& g = scope.Work.G;
    BuildGrid(table, g);
    Frame f = ReadFrame(table);
    THtColumns& c = scope.Work.Cols;
    Columns(*this, g, f, c);
    int overhead = 2 * f.Border + (g.Columns + 1) * f.Spacing;
    minW = overhead + std::accumulate(c.Min.begin(), c.Min.end(), 0);
    maxW = overhead + std::accumulate(c.Max.begin(), c.Max.end(), 0);
    int fixed = -1, percent = -1;
    ReadWidth(table, fixed, percent);
    if (fixed > 0) minW = maxW = std::max(minW, fixed);
    for (const THtNode* caption : g.Captions) {
        int cmin = 0, cmax = 0;
        Intrinsic(*caption, cmin, cmax);
        minW = std::max(minW, cmin);
    }
}

void THtLayoutEngine::Table(const THtNode& table, THtFlow& flow, THtDisplayList& out, THtFloats& floats) {
    const THtStyle& ts = StyleOf(table);
    std::string align = table.LowerAttr("align");
    bool floated = align == "left" || align == "right";
    // A floated table takes no part in margin collapsing: it goes below the
    // margin pending so far, plus its own, and that margin stays pending
    // for the next block (which then starts level with the table).
    if (!floated) {
        flow.Pending = std::max(flow.Pending, ts.MarginTop);
        flow.Settle();
    }
    int tableTop = floated ? flow.Y + (flow.AtTop ? 0 : flow.Pending) + ts.MarginTop : flow.Y;
    TableScope scope(*this);
    THtTableWork& work = scope.Work;
    Grid& g = work.G;
    BuildGrid(table, g);
    Frame f = ReadFrame(table);
    THtColumns& c = work.Cols;
    Columns(*this, g, f, c);
    size_t ncols = static_cast<size_t>(g.Columns);
    int overhead = 2 * f.Border + (g.Columns + 1) * f.Spacing;
    int sumMin = std::accumulate(c.Min.begin(), c.Min.end(), 0);
    int sumMax = std::accumulate(c.Max.begin(), c.Max.end(), 0);

    int fixed = -1, percent = -1;
    ReadWidth(table, fixed, percent);
    int captionMin = 0;
    for (const THtNode* caption : g.Captions) {
        int cmin = 0, cmax = 0;
        Intrinsic(*caption, cmin, cmax);
        captionMin = std::max(captionMin, cmin);
    }
    int l = flow.Left, r = flow.Right;
    bool beside = floats.Edges(tableTop, 1, flow.Left, flow.Right, l, r);
    if (!floated) {
        // A table too wide for the room beside floats goes down below them
        // (as browsers place it), not over them.
        int needed = std::max({fixed, sumMin + overhead, captionMin});
        for (int guard = 0; beside && needed > r - l && guard < 10000; ++guard) {
            int next = floats.NextBottom(tableTop);
            if (next <= tableTop) break;
            tableTop = next;
            beside = floats.Edges(tableTop, 1, flow.Left, flow.Right, l, r);
        }
        flow.Y = tableTop;
    }
    int available = std::max(0, r - l);
    int target;
    if (fixed > 0) target = fixed;
    else if (percent > 0) target = available * percent / 100;
    else target = std::min(available, sumMax + overhead);
    target = std::max({target, captionMin, sumMin + overhead});
    int inner = target - overhead;

    // Column widths: those given in percent or pixels first, then the rest
    // shared among the others.
    std::vector<int>& w = work.Widths;
    w.assign(ncols, 0);
    std::vector<bool>& pct = work.Given;  // the width was given
    pct.assign(ncols, false);
    int rest = inner, restMin = 0, restMax = 0;
    for (size_t k = 0; k < ncols; ++k) {
        if (c.Percent[k] > 0 || c.Fixed[k] > 0) {
            w[k] = std::max(c.Min[k], c.Percent[k] > 0 ? inner * c.Percent[k] / 100 : c.Fixed[k]);
            pct[k] = true;
            rest -= w[k];
        } else {
            restMin += c.Min[k];
            restMax += c.Max[k];
        }
    }
    if (rest < restMin) {
        // Given widths asked for more than there is: they give way.
        for (size_t k = 0; k < ncols; ++k) {
            if (pct[k]) {
                int give = std::min(w[k] - c.Min[k], restMin - rest);
                w[k] -= give;
                rest += give;
            }
        }
    }
    for (size_t k = 0; k < ncols; ++k) {
        if (pct[k]) continue;
        if (rest >= restMax) w[k] = c.Max[k];
        else if (rest > restMin && restMax > restMin)
            w[k] = c.Min[k] + static_cast<int>(static_cast<long long>(c.Max[k] - c.Min[k]) * (rest - restMin) / (restMax - restMin));
        else w[k] = c.Min[k];
    }
    int used = std::accumulate(w.begin(), w.end(), 0);
    if (used < inner && ncols > 0) {
        // A table wider than its content: widen the columns whose width
        // was not given, in proportion to their widest widths.
        std::vector<int>& weights = work.Weights;
        weights.assign(ncols, 0);
        bool any = false;
        for (size_t k = 0; k < ncols; ++k)
            if (!pct[k]) weights[k] = std::max(1, c.Max[k]), any = true;
        if (!any) weights.assign(ncols, 1);
        Spread(w, weights, 0, static_cast<int>(ncols), inner - used);
    }

    std::vector<int>& colX = work.ColX;
    colX.assign(ncols + 1, f.Border + f.Spacing);
    for (size_t k = 0; k < ncols; ++k) colX[k + 1] = colX[k] + w[k] + f.Spacing;
    int cellEdge = f.Border > 0 ? 1 : 0;

    // Lay out each cell's content at its width, into the list of parts;
    // they go out in place once the rows are known.
    THtDisplayList& parts = work.Parts;
    for (auto& cell : g.Cells) {
        int cw = colX[static_cast<size_t>(cell.Col + cell.ColSpan)] - colX[static_cast<size_t>(cell.Col)] - f.Spacing;
        int content = std::max(0, cw - 2 * (f.Padding + cellEdge));
        cell.From = parts.Items.size();
        cell.ContentHeight = Fragment(*cell.Node, content, parts);
        cell.To = parts.Items.size();
        cell.Anchors.swap(parts.Anchors);
    }
    // Row heights.
    size_t nrows = g.Rows.size();
    std::vector<int>& h = work.Heights;
    h.assign(nrows, 0);
    for (size_t r = 0; r < nrows; ++r) h[r] = std::clamp(AttrInt(*g.Rows[r], "height", 0), 0, 100000);
    auto boxHeight = [&](const Cell& cell) {
        return std::max(cell.MinHeight, cell.ContentHeight + 2 * (f.Padding + cellEdge));
    };
    for (const auto& cell : g.Cells)
        if (cell.RowSpan == 1) h[static_cast<size_t>(cell.Row)] = std::max(h[static_cast<size_t>(cell.Row)], boxHeight(cell));
    for (const auto& cell : g.Cells) {
        if (cell.RowSpan == 1) continue;
        int have = (cell.RowSpan - 1) * f.Spacing;
        for (int r = cell.Row; r < cell.Row + cell.RowSpan; ++r) have += h[static_cast<size_t>(r)];
        if (boxHeight(cell) > have) h[static_cast<size_t>(cell.Row + cell.RowSpan - 1)] += boxHeight(cell) - have;
    }

    // Captions (a table may have several; browsers show them all), each
    // below the one before.
    struct CaptionPart {
        size_t From, To;
        std::map<std::string, int> Anchors;
        int Top;
    };
    std::vector<CaptionPart> captionParts;
    int captionH = 0;
    for (const THtNode* caption : g.Captions) {
        CaptionPart cp{parts.Items.size(), 0, {}, captionH};
        captionH += Fragment(*caption, target, parts);
        cp.To = parts.Items.size();
        cp.Anchors.swap(parts.Anchors);
        captionParts.push_back(std::move(cp));
    }
    std::vector<int>& rowY = work.RowY;
    rowY.assign(nrows + 1, captionH + f.Border + f.Spacing);
    for (size_t r = 0; r < nrows; ++r) rowY[r + 1] = rowY[r] + h[r] + f.Spacing;
    int height = rowY[nrows] + f.Border;
    if (nrows == 0) height = captionH + 2 * f.Border + (g.Cells.empty() && ncols == 0 ? 0 : f.Spacing);

    // Place the table: floated, centred or at the left edge.
    const THtStyle* parent = table.Parent ? &StyleOf(*table.Parent) : nullptr;
    int tx = l, ty = tableTop;
    if (floated) {
        bool right = align == "right";
        int y = tableTop;
        int fl = 0, fr = 0;
        for (int guard = 0; guard < 10000; ++guard) {
            bool met = floats.Edges(y, height, flow.Left, flow.Right, fl, fr);
            if (fr - fl >= target || !met) break;
            int next = floats.NextBottom(y);
            if (next <= y) break;
            y = next;
        }
        tx = right ? std::max(fl, fr - target) : fl;  // too wide: from the left edge, as a right picture
        ty = y;
        floats.Add(right, {y, y + height, tx, tx + target});
    } else if (align == "center" || (ts.AutoLeft && ts.AutoRight) || (parent && parent->Align == taCenter)) {
        tx = l + std::max(0, (available - target) / 2);
    } else if (parent && parent->Align == taRight) {
        tx = l + std::max(0, available - target);
    }

    // The caption, then the table's box, background and frame, then each
    // cell's background, frame and content.
    for (const CaptionPart& cp : captionParts) MoveOut(parts.Items, cp.From, cp.To, cp.Anchors, tx, ty + cp.Top, out);
    auto fill = [&](int fl, int ft, int fr, int fb, THtColor col) {
        THtItem& it = out.Items.emplace_back();
        it.Type = THtItem::ikFill;
        it.Box = {tx + fl, ty + ft, tx + fr, ty + fb};
        it.Baseline = ty;  // as a translated item's
        it.Colour = col;
    };
    // Background pictures are tiled from the top left of their own box (a
    // row's from the row's first cell).
    auto tile = [&](int fl, int ft, int fr, int fb, int ox, int oy, const std::string& src) {
        if (src.empty()) return;
        THtPictureInfo pic = pictures_(src);
        if (pic.Id < 0 || pic.Width <= 0 || pic.Height <= 0 || fr <= fl || fb <= ft) return;
        THtItem& it = out.Items.emplace_back();
        it.Type = THtItem::ikPicture;
        it.Tiled = true;
        it.Picture = pic.Id;
        it.Box = {tx + fl, ty + ft, tx + fr, ty + fb};
        it.Baseline = ty;
        int w = std::min(pic.Width, htMaxPictureSide), h = std::min(pic.Height, htMaxPictureSide);
        it.TileDX = static_cast<int16_t>(((fl - ox) % w + w) % w);
        it.TileDY = static_cast<int16_t>(((ft - oy) % h + h) % h);
        it.TileWidth = static_cast<int16_t>(w);
        it.TileHeight = static_cast<int16_t>(h);
    };
    int top = captionH;
    THtItem& box = out.Items.emplace_back();
    box.Type = THtItem::ikBox;
    box.Box = {tx, ty, tx + target, ty + height};
    box.Baseline = ty;
    if (ts.HasBackground) fill(0, top, target, height, ts.Background);
    tile(0, top, target, height, 0, top, ts.BackgroundPicture);
    for (int b = 0; b < f.Border; ++b) {  // raised outer frame
        fill(b, top + b, target - b, top + b + 1, 0xE0E0E0);
        fill(b, top + b, b + 1, height - b, 0xE0E0E0);
        fill(b, height - b - 1, target - b, height - b, 0x808080);
        fill(target - b - 1, top + b, target - b, height - b, 0x808080);
    }
    for (auto& cell : g.Cells) {
        int x0 = colX[static_cast<size_t>(cell.Col)];
        int x1 = colX[static_cast<size_t>(cell.Col + cell.ColSpan)] - f.Spacing;
        int y0 = rowY[static_cast<size_t>(cell.Row)];
        int y1 = rowY[static_cast<size_t>(cell.Row + cell.RowSpan)] - f.Spacing;
        const THtStyle& cs = StyleOf(*cell.Node);
        const THtStyle& rs = StyleOf(*g.Rows[static_cast<size_t>(cell.Row)]);
        if (rs.HasBackground && !cs.HasBackground) fill(x0, y0, x1, y1, rs.Background);
        if (cs.BackgroundPicture.empty() && !cs.HasBackground) tile(x0, y0, x1, y1, colX[0], y0, rs.BackgroundPicture);
        if (cs.HasBackground) fill(x0, y0, x1, y1, cs.Background);
        tile(x0, y0, x1, y1, x0, y0, cs.BackgroundPicture);
        if (cellEdge) {  // sunken cell frame
            fill(x0, y0, x1, y0 + 1, 0x808080);
            fill(x0, y0, x0 + 1, y1, 0x808080);
            fill(x0, y1 - 1, x1, y1, 0xE0E0E0);
            fill(x1 - 1, y0, x1, y1, 0xE0E0E0);
        }
        int inside = y1 - y0 - 2 * (f.Padding + cellEdge);
        int dy = 0;
        if (cs.VAlign == vaMiddle) dy = std::max(0, (inside - cell.ContentHeight) / 2);
        else if (cs.VAlign == vaBottom) dy = std::max(0, inside - cell.ContentHeight);
        MoveOut(parts.Items, cell.From, cell.To, cell.Anchors, tx + x0 + cellEdge + f.Padding,
                ty + y0 + cellEdge + f.Padding + dy, out);
    }
    // The table's own name: at its top, where it landed.
    Anchor(table, ty, out);
    if (floated) return;
    flow.Y += height;
    flow.Pending = ts.MarginBottom;
}
