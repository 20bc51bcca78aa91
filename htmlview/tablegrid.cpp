// Table grids and column widths (see tablegrid.h).
#include "htmlview/tablegrid.h"

#include <algorithm>
#include <memory>
#include <numeric>

// Turns a table's node tree into a grid of placed cells, reads the table's frame, and works out
// how narrow and how wide each column can be. The order matters: the grid comes first, then the
// frame, then CollapseFrame, which may replace the spacing, and last MeasureColumns, which reads
// the spacing and the cell insets. TableIntrinsic runs these steps in that order to size a table
// for whatever surrounds it. Grid and columns live in a work object for the current nesting depth,
// so a table measured inside a cell leaves the outer table's grid alone.
void ReadWidthAttr(const THtNode& n, int& fixed, int& percent) {
    fixed = percent = -1;
    const std::string* v = n.Attr("width");
    if (!v) return;
    int k = AttrInt(n, "width", -1);
    if (k <= 0) return;
    if (v->find('%') != std::string::npos)
        percent = std::min(k, 100);
    else
        fixed = std::min(k, 100000);
}

void BuildTableGrid(const THtNode& table, THtTableGrid& g) {
    g.Cells.clear();
    g.Rows.clear();
    g.Columns = 0;
    g.Captions.clear();
    // The lambda receives itself as a parameter because it cannot name itself. Rows keep source
    // order, so a tfoot written first stays first, and rows of tables nested in cells are not
    // reached.
    auto rowsOf = [&](const THtNode& parent, auto& self) -> void {
        for (const auto& c : parent.Children) {
            if (c->Is("tr")) {
                if (static_cast<int>(g.Rows.size()) < htMaxTableRows) g.Rows.push_back(c.get());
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
    // The outer vector only grows, and rows are cleared one by one, so each keeps its room for the
    // next table.
    if (used.size() < g.Rows.size()) used.resize(g.Rows.size());
    for (size_t r = 0; r < g.Rows.size(); ++r)
        used[r].clear();
    for (int r = 0; r < nrows; ++r) {
        int col = 0;
        for (const auto& c : g.Rows[static_cast<size_t>(r)]->Children) {
            if (!c->Is("td") && !c->Is("th")) continue;
            auto& row = used[static_cast<size_t>(r)];
            // Skips columns held by cells reaching down from rows above: after a rowspan of 2 at
            // row 0, column 0, the first cell of row 1 lands in column 1.
            while (col < static_cast<int>(row.size()) && row[static_cast<size_t>(col)])
                ++col;
            // Must precede the colspan clamp, whose upper bound would otherwise fall below 1.
            if (col >= htMaxTableColumns) break;
            THtTableCell cell;
            cell.Node = c.get();
            cell.Row = r;
            cell.Col = col;
            cell.ColSpan = std::clamp(AttrInt(*c, "colspan", 1), 1, htMaxTableColumns - col);
            int rs = AttrInt(*c, "rowspan", 1);
            // A rowspan of zero or less reaches to the table's last row. Either way the span ends
            // inside the grid, which the marking loop relies on to index the rows.
            cell.RowSpan = rs <= 0 ? nrows - r : std::clamp(rs, 1, nrows - r);
            ReadWidthAttr(*c, cell.Fixed, cell.Percent);
            cell.MinHeight = std::clamp(AttrInt(*c, "height", 0), 0, 100000);
            for (int rr = r; rr < r + cell.RowSpan; ++rr) {
                auto& ur = used[static_cast<size_t>(rr)];
                if (static_cast<int>(ur.size()) < col + cell.ColSpan)
                    ur.resize(static_cast<size_t>(col) + static_cast<size_t>(cell.ColSpan), false);
                for (int cc = col; cc < col + cell.ColSpan; ++cc)
                    ur[static_cast<size_t>(cc)] = true;
            }
            g.Columns = std::max(g.Columns, col + cell.ColSpan);
            col += cell.ColSpan;
            g.Cells.push_back(std::move(cell));
        }
    }
}

THtTableFrame ReadTableFrame(const THtNode& table, const THtStyle& s) {
    THtTableFrame f;
    if (const std::string* b = table.Attr("border"))
        f.Border = b->empty() ? 1 : std::clamp(AttrInt(table, "border", 1), 0, 100);
    // Taken before the style's border is looked at, so a border that comes from the style alone
    // leaves the cells without edges.
    f.CellEdges = f.Border > 0;
    if (s.Border[0].Shown) {
        f.Border = std::clamp(s.Border[0].Width, 0, 100);
        f.Styled = true;
    }
    f.Spacing = std::clamp(AttrInt(table, "cellspacing", 2), 0, 1000);
    f.Padding = std::clamp(AttrInt(table, "cellpadding", 1), 0, 1000);
    return f;
}

void CollapseFrame(const THtLayoutEngine& e, const THtNode& table, const THtTableGrid& g,
                   THtTableFrame& f) {
    if (!e.StyleOf(table).BorderCollapse) return;
    int widest = 0;
    for (const auto& cell : g.Cells)
        for (const THtBorderSide& b : e.StyleOf(*cell.Node).Border)
            widest = std::max(widest, b.Drawn());
    f.Spacing = std::min(widest, 100);
    f.Collapsed = true;
}

int CellInsetX(const THtStyle& cs, const THtTableFrame& f) {
    // The 2 is one pixel of cell edge on each side.
    return cs.PaddingLeft + cs.PaddingRight + (f.CellEdges ? 2 : 0);
}

int CellInsetY(const THtStyle& cs, const THtTableFrame& f) {
    return cs.PaddingTop + cs.PaddingBottom + (f.CellEdges ? 2 : 0);
}

void SpreadOverColumns(std::vector<int>& cols, const std::vector<int>& weights, int first, int span,
                       int extra) {
    if (extra <= 0 || span <= 0) return;
    long long total = 0;
    for (int c = first; c < first + span; ++c)
        total += weights[static_cast<size_t>(c)];
    // Each column's edge goes where the exact shares so far put it, to the
    // nearest pixel: the pixels lost to rounding do not pile up in the
    // last column (browsers share in fractions of a pixel).
    long long before = 0, edge = 0;
    for (int c = first; c < first + span; ++c) {
        before += total > 0 ? weights[static_cast<size_t>(c)] : 1;
        long long whole = total > 0 ? total : span;
        // Rounds the running edge, not each share: 10 over three equal columns puts the edges at
        // 3, 7 and 10, giving 3, 4 and 3. At the last column before equals whole, so the shares
        // add up to exactly extra.
        long long next = (2 * static_cast<long long>(extra) * before + whole) / (2 * whole);
        cols[static_cast<size_t>(c)] += static_cast<int>(next - edge);
        edge = next;
    }
}

void THtTableWorkFree::operator()(THtTableWork* w) const {
    delete w;
}

THtTableWork& THtLayoutEngine::EnterTable() {
    // Each work object is allocated on its own, so references held by outer tables stay valid when
    // this vector grows.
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

void MeasureColumns(THtLayoutEngine& e, THtTableGrid& g, const THtTableFrame& f, THtColumns& c) {
    size_t n = static_cast<size_t>(g.Columns);
    c.Min.assign(n, 0);
    c.Max.assign(n, 0);
    c.Percent.assign(n, -1);
    c.Fixed.assign(n, 0);
    for (auto& cell : g.Cells) {
        int pad = CellInsetX(e.StyleOf(*cell.Node), f);
        e.Intrinsic(*cell.Node, cell.Min, cell.Max);
        cell.Min += pad;
        cell.Max += pad;
        // A width given to a cell is that of its content, inside the padding.
        if (cell.Fixed > 0) cell.Max = std::max(cell.Min, cell.Fixed + pad);
        // Comes after the given width is applied, so that width becomes the minimum too: 100 with
        // a pad of 4 and narrower content gives 104 for both.
        if (e.StyleOf(*cell.Node).WhiteSpace == wsNoWrap) cell.Min = cell.Max;
    }
    for (const auto& cell : g.Cells) {
        if (cell.ColSpan != 1) continue;
        size_t k = static_cast<size_t>(cell.Col);
        c.Min[k] = std::max(c.Min[k], cell.Min);
        c.Max[k] = std::max(c.Max[k], cell.Max);
        if (cell.Percent > 0) c.Percent[k] = std::max(c.Percent[k], cell.Percent);
        if (cell.Fixed > 0)
            c.Fixed[k] = std::max(c.Fixed[k], cell.Fixed + CellInsetX(e.StyleOf(*cell.Node), f));
    }
    // Spanning cells wait until the single ones have set the columns, then add only what is
    // lacking. With spacing 2, minimums 30 and 20 and maximums 60 and 20, a cell needing 100 lacks
    // 48, shared 36 and 12.
    for (const auto& cell : g.Cells) {
        if (cell.ColSpan == 1) continue;
        int spacing = (cell.ColSpan - 1) * f.Spacing;
        int haveMin = spacing, haveMax = spacing;
        for (int k = cell.Col; k < cell.Col + cell.ColSpan; ++k) {
            haveMin += c.Min[static_cast<size_t>(k)];
            haveMax += c.Max[static_cast<size_t>(k)];
        }
        SpreadOverColumns(c.Min, c.Max, cell.Col, cell.ColSpan, cell.Min - haveMin);
        // Passing c.Max as both target and weights works because the total is summed first and
        // each weight is read before its column changes. It follows the spread of c.Min so that
        // one is weighted by maximums this cell has not yet widened.
        SpreadOverColumns(c.Max, c.Max, cell.Col, cell.ColSpan, cell.Max - haveMax);
    }
    // Spreading can lift a minimum above its maximum; sharing out widths later subtracts one from
    // the other.
    for (size_t k = 0; k < n; ++k)
        c.Max[k] = std::max(c.Max[k], c.Min[k]);
}

void THtLayoutEngine::TableIntrinsic(const THtNode& table, int& minW, int& maxW) {
    THtTableScope scope(*this);
    THtTableGrid& g = scope.Work.G;
    BuildTableGrid(table, g);
    THtTableFrame f = ReadTableFrame(table, StyleOf(table));
    CollapseFrame(*this, table, g, f);
    THtColumns& c = scope.Work.Cols;
    MeasureColumns(*this, g, f, c);
    // Spacing stands on both sides of every column: three columns with border 1 and spacing 2 give
    // 2 + 8 = 10.
    int overhead = 2 * f.Border + (g.Columns + 1) * f.Spacing;
    minW = overhead + std::accumulate(c.Min.begin(), c.Min.end(), 0);
    maxW = overhead + std::accumulate(c.Max.begin(), c.Max.end(), 0);
    int fixed = -1, percent = -1;
    ReadWidthAttr(table, fixed, percent);
    // A percent width is left out here, as the width it would be a share of is not known while
    // measuring.
    if (fixed > 0) minW = maxW = std::max(minW, fixed);
    for (const THtNode* caption : g.Captions) {
        int cmin = 0, cmax = 0;
        Intrinsic(*caption, cmin, cmax);
        minW = std::max(minW, cmin);
    }
}
