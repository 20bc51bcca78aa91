// Inside of table layout: the grid of a table's cells, its frame, its
// columns' widths, and the work kept for each depth of nesting. Measuring
// a table (its narrowest and widest widths, for the cell or page around
// it) and laying it out (tables.cpp) both start from these.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "htmlview/layout_engine.h"

constexpr int htMaxTableColumns = 1000;
constexpr int htMaxTableRows = 20000;

struct THtTableCell {
    const THtNode* Node = nullptr;
    int Row = 0, Col = 0, RowSpan = 1, ColSpan = 1;
    int Min = 0, Max = 0;
    int Fixed = -1;   // width attribute in pixels
    int Percent = -1; // width attribute in percent
    int MinHeight = 0;
    // The content, laid out at the cell's origin: items [From, To) of the
    // table's list of parts, and its anchors.
    size_t From = 0, To = 0;
    std::map<std::string, int> Anchors;
    int ContentHeight = 0;
};

struct THtTableGrid {
    std::vector<THtTableCell> Cells;
    std::vector<const THtNode*> Rows;
    int Columns = 0;
    std::vector<const THtNode*> Captions; // all shown above the table, in order
    // [row][col]; rows past Rows.size() are left over from another table.
    std::vector<std::vector<bool>> Used;
};

struct THtTableFrame {
    int Border = 0, Spacing = 2, Padding = 1;
    // The border attribute frames the cells too; a border from the style
    // (drawn flat in its colour) replaces the table's own frame only.
    bool CellEdges = false;
    bool Styled = false;
    // border-collapse: the cells' borders, shared, stand in the spacing
    // (Spacing is their width); drawn round each cell.
    bool Collapsed = false;
};

struct THtColumns {
    std::vector<int> Min, Max, Percent;
    // The widest width given to a cell of the column, padding included; 0
    // for none.
    std::vector<int> Fixed;
};

// What laying out or measuring one table needs, kept by depth of nesting
// for the next table at that depth: tables then reuse room instead of
// asking for it again.
struct THtTableWork {
    THtTableGrid G;
    THtColumns Cols;
    std::vector<int> Widths, ColX, Heights, RowY, Weights;
    std::vector<bool> Given;
    THtDisplayList Parts; // the cells' and caption's content, at their own origins
};

// Holds the work of a depth for one table.
struct THtTableScope {
    THtLayoutEngine& Engine;
    THtTableWork& Work;
    explicit THtTableScope(THtLayoutEngine& e) : Engine(e), Work(e.EnterTable()) {}
    ~THtTableScope() { Engine.LeaveTable(); }
    THtTableScope(const THtTableScope&) = delete;
    THtTableScope& operator=(const THtTableScope&) = delete;
};

// The width attribute of a table or cell: pixels or percent, -1 each
// when it gives none.
void ReadWidthAttr(const THtNode& n, int& fixed, int& percent);
// Fills g (whose vectors keep their room from the table before).
void BuildTableGrid(const THtNode& table, THtTableGrid& g);
THtTableFrame ReadTableFrame(const THtNode& table, const THtStyle& s);
// A table whose style collapses its borders: no spacing but the widest of
// its cells' borders.
void CollapseFrame(const THtLayoutEngine& e, const THtNode& table, const THtTableGrid& g,
                   THtTableFrame& f);
// What a cell's padding and frame take across and down.
int CellInsetX(const THtStyle& cs, const THtTableFrame& f);
int CellInsetY(const THtStyle& cs, const THtTableFrame& f);
// Spreads extra over the columns first..first+span, in proportion to weights
// (evenly when they are all zero).
void SpreadOverColumns(std::vector<int>& cols, const std::vector<int>& weights, int first, int span,
                       int extra);
// The narrowest and widest widths of each column, from its cells'
// content, their width attributes and the cells spanning columns.
void MeasureColumns(THtLayoutEngine& e, THtTableGrid& g, const THtTableFrame& f, THtColumns& c);
