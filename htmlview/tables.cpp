// Table layout: a table placed in the flow, step by step. It is measured
// first (tablegrid.h); its width is then what its width attribute gives,
// else its widest content within the room beside the floats, shared out
// among the columns: widest widths first, and when they do not fit, the
// narrowest plus a share of the rest in proportion to what each column
// would like more. The cells are laid out at their columns' widths, the
// rows take the height of their highest cells, and the table goes out
// floated, centred or at the left edge: captions, box, backgrounds,
// frames, then each cell's content where its row puts it.
#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <utility>

#include "htmlview/tablegrid.h"

namespace {

// Moves items [from, to) of parts to the end of out, and anchors into
// out's (the first of a name stays), offset by (dx, dy).
void MoveOut(std::vector<THtItem>& parts, size_t from, size_t to,
             const std::map<std::string, int>& anchors, int dx, int dy, THtDisplayList& out) {
    for (size_t k = from; k < to; ++k) {
        THtItem& it = out.Items.emplace_back(std::move(parts[k]));
        it.Box.Left += dx;
        it.Box.Right += dx;
        it.Box.Top += dy;
        it.Box.Bottom += dy;
        it.Baseline += dy;
    }
    for (const auto& [name, y] : anchors)
        out.Anchors.emplace(name, y + dy);
}

} // namespace

// One table laid out at the flow's place, step by step; each step reads
// what the ones before it found.
class THtTableLayout {
  public:
    THtTableLayout(THtLayoutEngine& e, const THtNode& table, THtFlow& flow, THtFloats& floats)
        : e_(e), table_(table), ts_(e.StyleOf(table)), flow_(flow), floats_(floats),
          align_(table.LowerAttr("align")), floated_(align_ == "left" || align_ == "right") {}

    void Run(THtDisplayList& out) {
        Top();
        THtTableScope scope(e_);
        work_ = &scope.Work;
        Measure();
        Room();
        Width();
        ColumnWidths();
        LayOutCells();
        RowHeights();
        LayOutCaptions();
        RowTops();
        Place();
        Emit(out);
        // The table's own name: at its top, where it landed.
        e_.Anchor(table_, ty_, out);
        if (floated_) return;
        flow_.Y += height_;
        flow_.Pending = ts_.MarginBottom;
        flow_.PendingSub = ts_.MarginBottomSub;
    }

  private:
    // A floated table takes no part in margin collapsing: it goes below the
    // margin pending so far, plus its own, and that margin stays pending
    // for the next block (which then starts level with the table).
    void Top() {
        if (!floated_) {
            flow_.Collapse(ts_.MarginTop, ts_.MarginTopSub);
            flow_.Settle();
        }
        top_ = floated_ ? flow_.Y + (flow_.AtTop ? 0 : flow_.Pending) + ts_.MarginTop : flow_.Y;
    }

    // The grid, its frame, the columns' narrowest and widest widths, the
    // widths the table's attribute gives and the narrowest of its captions.
    void Measure() {
        BuildTableGrid(table_, work_->G);
        f_ = ReadTableFrame(table_, ts_);
        CollapseFrame(e_, table_, work_->G, f_);
        MeasureColumns(e_, work_->G, f_, work_->Cols);
        const THtColumns& c = work_->Cols;
        overhead_ = 2 * f_.Border + (work_->G.Columns + 1) * f_.Spacing;
        sumMin_ = std::accumulate(c.Min.begin(), c.Min.end(), 0);
        sumMax_ = std::accumulate(c.Max.begin(), c.Max.end(), 0);
        ReadWidthAttr(table_, fixed_, percent_);
        for (const THtNode* caption : work_->G.Captions) {
            int cmin = 0, cmax = 0;
            e_.Intrinsic(*caption, cmin, cmax);
            captionMin_ = std::max(captionMin_, cmin);
        }
    }

    // The room beside the floats; a table too wide for it goes down below
    // them (as browsers place it), not over them.
    void Room() {
        bool beside = floats_.Edges(top_, 1, flow_.Left, flow_.Right, l_, r_);
        if (floated_) return;
        int needed = std::max({fixed_, sumMin_ + overhead_, captionMin_});
        for (int guard = 0; beside && needed > r_ - l_ && guard < 10000; ++guard) {
            int next = floats_.NextBottom(top_);
            if (next <= top_) break;
            top_ = next;
            beside = floats_.Edges(top_, 1, flow_.Left, flow_.Right, l_, r_);
        }
        flow_.Y = top_;
    }

    // The table's width: as given, else its widest content within the
    // room, never less than its narrowest.
    void Width() {
        available_ = std::max(0, r_ - l_);
        if (fixed_ > 0)
            target_ = fixed_;
        else if (percent_ > 0)
            target_ = available_ * percent_ / 100;
        else
            target_ = std::min(available_, sumMax_ + overhead_);
        target_ = std::max({target_, captionMin_, sumMin_ + overhead_});
        inner_ = target_ - overhead_;
    }

    // Column widths: those given in percent or pixels first, then the rest
    // shared among the others; then the columns' left edges.
    void ColumnWidths() {
        const THtColumns& c = work_->Cols;
        size_t ncols = static_cast<size_t>(work_->G.Columns);
        std::vector<int>& w = work_->Widths;
        w.assign(ncols, 0);
        std::vector<bool>& pct = work_->Given; // the width was given
        pct.assign(ncols, false);
        int rest = inner_, restMin = 0, restMax = 0;
        for (size_t k = 0; k < ncols; ++k) {
            if (c.Percent[k] > 0 || c.Fixed[k] > 0) {
                w[k] =
                    std::max(c.Min[k], c.Percent[k] > 0 ? inner_ * c.Percent[k] / 100 : c.Fixed[k]);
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
            if (rest >= restMax)
                w[k] = c.Max[k];
            else if (rest > restMin && restMax > restMin)
                w[k] = c.Min[k] + static_cast<int>(static_cast<long long>(c.Max[k] - c.Min[k]) *
                                                   (rest - restMin) / (restMax - restMin));
            else
                w[k] = c.Min[k];
        }
        int used = std::accumulate(w.begin(), w.end(), 0);
        if (used < inner_ && ncols > 0) {
            // A table wider than its content: widen the columns whose width
            // was not given, in proportion to their widest widths.
            std::vector<int>& weights = work_->Weights;
            weights.assign(ncols, 0);
            bool any = false;
            for (size_t k = 0; k < ncols; ++k)
                if (!pct[k]) weights[k] = std::max(1, c.Max[k]), any = true;
            if (!any) weights.assign(ncols, 1);
            SpreadOverColumns(w, weights, 0, static_cast<int>(ncols), inner_ - used);
        }
        std::vector<int>& colX = work_->ColX;
        colX.assign(ncols + 1, f_.Border + f_.Spacing);
        for (size_t k = 0; k < ncols; ++k)
            colX[k + 1] = colX[k] + w[k] + f_.Spacing;
        cellEdge_ = f_.CellEdges ? 1 : 0;
    }

    // Each cell's content laid out at its width, into the list of parts;
    // it goes out in place once the rows are known.
    void LayOutCells() {
        const std::vector<int>& colX = work_->ColX;
        THtDisplayList& parts = work_->Parts;
        for (auto& cell : work_->G.Cells) {
            int cw = colX[static_cast<size_t>(cell.Col) + static_cast<size_t>(cell.ColSpan)] -
                     colX[static_cast<size_t>(cell.Col)] - f_.Spacing;
            int content = std::max(0, cw - CellInsetX(e_.StyleOf(*cell.Node), f_));
            cell.From = parts.Items.size();
            cell.ContentHeight = e_.Fragment(*cell.Node, content, parts);
            cell.To = parts.Items.size();
            cell.Anchors.swap(parts.Anchors);
        }
    }

    int BoxHeight(const THtTableCell& cell) const {
        return std::max(cell.MinHeight,
                        cell.ContentHeight + CellInsetY(e_.StyleOf(*cell.Node), f_));
    }

    // Each row as high as its height attribute and its cells; a cell
    // spanning rows makes the last of them higher when they are too low.
    void RowHeights() {
        const THtTableGrid& g = work_->G;
        size_t nrows = g.Rows.size();
        std::vector<int>& h = work_->Heights;
        h.assign(nrows, 0);
        for (size_t r = 0; r < nrows; ++r)
            h[r] = std::clamp(AttrInt(*g.Rows[r], "height", 0), 0, 100000);
        for (const auto& cell : g.Cells)
            if (cell.RowSpan == 1)
                h[static_cast<size_t>(cell.Row)] =
                    std::max(h[static_cast<size_t>(cell.Row)], BoxHeight(cell));
        for (const auto& cell : g.Cells) {
            if (cell.RowSpan == 1) continue;
            int have = (cell.RowSpan - 1) * f_.Spacing;
            for (int r = cell.Row; r < cell.Row + cell.RowSpan; ++r)
                have += h[static_cast<size_t>(r)];
            if (BoxHeight(cell) > have)
                h[static_cast<size_t>(cell.Row + cell.RowSpan - 1)] += BoxHeight(cell) - have;
        }
    }

    // Captions (a table may have several; browsers show them all), each
    // below the one before, at the table's width.
    void LayOutCaptions() {
        THtDisplayList& parts = work_->Parts;
        for (const THtNode* caption : work_->G.Captions) {
            CaptionPart cp{parts.Items.size(), 0, {}, captionH_};
            captionH_ += e_.Fragment(*caption, target_, parts);
            cp.To = parts.Items.size();
            cp.Anchors.swap(parts.Anchors);
            captions_.push_back(std::move(cp));
        }
    }

    // Where each row starts, below the captions, and the table's height.
    void RowTops() {
        size_t nrows = work_->G.Rows.size();
        std::vector<int>& rowY = work_->RowY;
        rowY.assign(nrows + 1, captionH_ + f_.Border + f_.Spacing);
        for (size_t r = 0; r < nrows; ++r)
            rowY[r + 1] = rowY[r] + work_->Heights[r] + f_.Spacing;
        height_ = rowY[nrows] + f_.Border;
        if (nrows == 0)
            height_ = captionH_ + 2 * f_.Border +
                      (work_->G.Cells.empty() && work_->G.Columns == 0 ? 0 : f_.Spacing);
    }

    // The table's place: floated, centred or at the left edge.
    void Place() {
        const THtStyle* parent = table_.Parent ? &e_.StyleOf(*table_.Parent) : nullptr;
        tx_ = l_, ty_ = top_;
        if (floated_) {
            bool right = align_ == "right";
            int y = top_;
            int fl = 0, fr = 0;
            for (int guard = 0; guard < 10000; ++guard) {
                bool met = floats_.Edges(y, height_, flow_.Left, flow_.Right, fl, fr);
                if (fr - fl >= target_ || !met) break;
                int next = floats_.NextBottom(y);
                if (next <= y) break;
                y = next;
            }
            tx_ = right ? std::max(fl, fr - target_)
                        : fl; // too wide: from the left edge, as a right picture
            ty_ = y;
            floats_.Add(right, {y, y + height_, tx_, tx_ + target_});
        } else if (align_ == "center" || (ts_.AutoLeft && ts_.AutoRight) ||
                   (parent && parent->Align == taCenter)) {
            tx_ = l_ + std::max(0, (available_ - target_) / 2);
        } else if (parent && parent->Align == taRight) {
            tx_ = l_ + std::max(0, available_ - target_);
        }
    }

    void Fill(THtDisplayList& out, int fl, int ft, int fr, int fb, THtColor col) const {
        THtItem& it = out.Items.emplace_back();
        it.Type = THtItem::ikFill;
        it.Box = {tx_ + fl, ty_ + ft, tx_ + fr, ty_ + fb};
        it.Baseline = ty_; // as a translated item's
        it.Colour = col;
    }

    // Background pictures are tiled from the top left of their own box (a
    // row's from the row's first cell).
    void Tile(THtDisplayList& out, int fl, int ft, int fr, int fb, int ox, int oy,
              const std::string& src) const {
        if (src.empty()) return;
        THtPictureInfo pic = e_.pictures_(src);
        if (pic.Id < 0 || pic.Width <= 0 || pic.Height <= 0 || fr <= fl || fb <= ft) return;
        THtItem& it = out.Items.emplace_back();
        it.Type = THtItem::ikPicture;
        it.Tiled = true;
        it.Picture = pic.Id;
        it.Box = {tx_ + fl, ty_ + ft, tx_ + fr, ty_ + fb};
        it.Baseline = ty_;
        int w = std::min(pic.Width, htMaxPictureSide), h = std::min(pic.Height, htMaxPictureSide);
        it.TileDX = static_cast<int16_t>(((fl - ox) % w + w) % w);
        it.TileDY = static_cast<int16_t>(((ft - oy) % h + h) % h);
        it.TileWidth = static_cast<int16_t>(w);
        it.TileHeight = static_cast<int16_t>(h);
    }

    // The captions, then the table's box, background and frame, then each
    // cell's background, frame and content.
    void Emit(THtDisplayList& out) {
        std::vector<THtItem>& parts = work_->Parts.Items;
        for (const CaptionPart& cp : captions_)
            MoveOut(parts, cp.From, cp.To, cp.Anchors, tx_, ty_ + cp.Top, out);
        int top = captionH_, height = height_, target = target_;
        THtItem& box = out.Items.emplace_back();
        box.Type = THtItem::ikBox;
        box.Box = {tx_, ty_, tx_ + target, ty_ + height};
        box.Baseline = ty_;
        if (ts_.HasBackground) Fill(out, 0, top, target, height, ts_.Background);
        Tile(out, 0, top, target, height, 0, top, ts_.BackgroundPicture);
        // The outer frame: raised, or flat in the colour a style gave it.
        THtColor light = f_.Styled ? ts_.BorderColour(0) : 0xE0E0E0;
        THtColor dark = f_.Styled ? light : 0x808080;
        for (int b = 0; b < f_.Border; ++b) {
            Fill(out, b, top + b, target - b, top + b + 1, light);
            Fill(out, b, top + b, b + 1, height - b, light);
            Fill(out, b, height - b - 1, target - b, height - b, dark);
            Fill(out, target - b - 1, top + b, target - b, height - b, dark);
        }
        const std::vector<int>& colX = work_->ColX;
        const std::vector<int>& rowY = work_->RowY;
        for (auto& cell : work_->G.Cells) {
            int x0 = colX[static_cast<size_t>(cell.Col)];
            int x1 = colX[static_cast<size_t>(cell.Col) + static_cast<size_t>(cell.ColSpan)] -
                     f_.Spacing;
            int y0 = rowY[static_cast<size_t>(cell.Row)];
            int y1 = rowY[static_cast<size_t>(cell.Row) + static_cast<size_t>(cell.RowSpan)] -
                     f_.Spacing;
            const THtStyle& cs = e_.StyleOf(*cell.Node);
            const THtStyle& rs = e_.StyleOf(*work_->G.Rows[static_cast<size_t>(cell.Row)]);
            if (rs.HasBackground && !cs.HasBackground) Fill(out, x0, y0, x1, y1, rs.Background);
            if (cs.BackgroundPicture.empty() && !cs.HasBackground)
                Tile(out, x0, y0, x1, y1, colX[0], y0, rs.BackgroundPicture);
            if (cs.HasBackground) Fill(out, x0, y0, x1, y1, cs.Background);
            Tile(out, x0, y0, x1, y1, x0, y0, cs.BackgroundPicture);
            if (cellEdge_) { // sunken cell frame
                Fill(out, x0, y0, x1, y0 + 1, 0x808080);
                Fill(out, x0, y0, x0 + 1, y1, 0x808080);
                Fill(out, x0, y1 - 1, x1, y1, 0xE0E0E0);
                Fill(out, x1 - 1, y0, x1, y1, 0xE0E0E0);
            }
            if (f_.Collapsed) CollapsedBorders(out, cs, x0, y0, x1, y1);
            int inside = y1 - y0 - CellInsetY(cs, f_);
            int dy = 0;
            if (cs.VAlign == vaMiddle)
                dy = std::max(0, (inside - cell.ContentHeight) / 2);
            else if (cs.VAlign == vaBottom)
                dy = std::max(0, inside - cell.ContentHeight);
            MoveOut(parts, cell.From, cell.To, cell.Anchors, tx_ + x0 + cellEdge_ + cs.PaddingLeft,
                    ty_ + y0 + cellEdge_ + cs.PaddingTop + dy, out);
        }
    }

    // A cell's own borders, in the spacing round it that collapsing gave
    // them (neighbours draw the lines they share over each other).
    void CollapsedBorders(THtDisplayList& out, const THtStyle& cs, int x0, int y0, int x1, int y1) {
        int b = f_.Spacing;
        if (cs.Border[0].Drawn()) Fill(out, x0 - b, y0 - b, x1 + b, y0, cs.BorderColour(0));
        if (cs.Border[2].Drawn()) Fill(out, x0 - b, y1, x1 + b, y1 + b, cs.BorderColour(2));
        if (cs.Border[3].Drawn()) Fill(out, x0 - b, y0, x0, y1, cs.BorderColour(3));
        if (cs.Border[1].Drawn()) Fill(out, x1, y0, x1 + b, y1, cs.BorderColour(1));
    }

    struct CaptionPart {
        size_t From, To;
        std::map<std::string, int> Anchors;
        int Top;
    };

    THtLayoutEngine& e_;
    const THtNode& table_;
    const THtStyle& ts_;
    THtFlow& flow_;
    THtFloats& floats_;
    const std::string align_;
    const bool floated_;
    THtTableWork* work_ = nullptr; // the depth's, while Run lasts
    THtTableFrame f_;
    int top_ = 0;                   // where the table goes
    int overhead_ = 0;              // frame and spacing across
    int sumMin_ = 0, sumMax_ = 0;   // of the columns
    int fixed_ = -1, percent_ = -1; // the width attribute
    int captionMin_ = 0;
    int l_ = 0, r_ = 0, available_ = 0; // the room beside the floats
    int target_ = 0, inner_ = 0;        // the table's width, and less the overhead
    int cellEdge_ = 0;                  // a cell's frame
    std::vector<CaptionPart> captions_;
    int captionH_ = 0, height_ = 0;
    int tx_ = 0, ty_ = 0; // the table's top left corner
};

void THtLayoutEngine::Table(const THtNode& table, THtFlow& flow, THtDisplayList& out,
                            THtFloats& floats) {
    THtTableLayout(*this, table, flow, floats).Run(out);
}
