// Inside of the layout: the engine shared by block, inline and table code.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "htmlview/layout.h"

struct THtFloatBox {
    int Top, Bottom, Left, Right;
};

// Floats of one formatting context (the page or one table cell).
class THtFloats {
  public:
    void Add(bool right, const THtFloatBox& f);
    // Edges available to a line [y, y+h) between left and right. True when
    // a float meets the band there (also when the band has no room at all,
    // as in a block indented past its own width).
    bool Edges(int y, int h, int left, int right, int& l, int& r) const;
    // Lowest float bottom below y that ends a float overlapping y, or -1.
    int NextBottom(int y) const;
    // How far down the floats reach, 0 at least.
    int Bottom() const;
    // How far down one side's floats reach; INT_MIN when it has none.
    int SideBottom(bool right) const;

  private:
    std::vector<THtFloatBox> left_, right_;
    // How far down the first k floats of a side reach, by k. It only grows:
    // the floats before the first whose reach passes y all end above y, and
    // a look at the page at y starts after them (floats pile up on a long
    // page; a line only meets the last few).
    std::vector<int> leftReach_, rightReach_;
};

// One piece of inline content (members widest first: atoms are many).
struct THtAtom {
    // Given, so that a new atom gets its members' initial values only, not
    // a clearing of the whole first.
    THtAtom() {}
    const THtStyle* Style = nullptr;
    // Word: a view of the document's text, or of the engine's own store for
    // preformatted words that differ from their source (tabs expanded).
    std::string_view Text;
    const THtNode* Node = nullptr; // words: their text node; pictures, anchors: their element
    int Font = -1;                 // word: the host font of Style
    int Width = 0;                 // advance, excluding the following space
    int SpaceWidth = 0;            // width of a following space, 0 when none
    int Spaces = 1;                // spaces that width stands for (preformatted text)
    // Pictures.
    THtPictureInfo Pic;
    int Height = 0, HSpace = 0, VSpace = 0, Border = 0;
    int Drop = 0;   // how far below the baseline it reaches (form controls' text baseline)
    int Narrow = 0; // a box that may be narrower (alt text that wraps): its narrowest width
    THtVAlign Align = vaBaseline; // pictures in the line
    uint8_t Clear = 0;            // break: 1 left, 2 right, 3 all
    uint8_t Gap = 0;              // floats: room kept between the picture and the text beside it
    uint8_t Control = 0;          // a form control drawn in the picture's place (THtControl)
    uint8_t Disclosure = 0;       // a summary's marker: 1 closed (pointing right), 2 open (down)
    bool Joined = false;          // words: the rest of a word broken after a hyphen
    enum Kind : unsigned char { Word, Picture, Break, Anchor, Float } Type = Word;
    bool BreakAfter = false; // the line may break after this atom
    bool FloatRight = false;
    // What the rounding left off Width and SpaceWidth, in 1/64 px.
    int16_t Rest = 0, SpaceRest = 0;
};

enum THtControl : uint8_t { ctNone, ctText, ctButton, ctSelect, ctCheck, ctRadio, ctArea };

struct THtFlow {
    int Left = 0, Right = 0; // content edges
    int Y = 0;               // bottom of what has been placed
    int Pending = 0;         // collapsed margin not yet applied
    bool AtTop = false;      // nothing placed yet in a table cell: its first margin goes
    bool FirstLine = true;   // the next line is the block's first (text-indent)
    // The fractions of a pixel, in 1/64 px: the bottom is at Y + Sub / 64
    // (Y the nearest pixel, Sub in -32..31), the pending margin
    // Pending + PendingSub / 64.
    int Sub = 0, PendingSub = 0;
    // Collapses a margin into the pending one: the larger stays.
    void Collapse(int px, int sub) {
        if (px * 64 + sub > Pending * 64 + PendingSub) Pending = px, PendingSub = sub;
    }
    // Moves the bottom down by px + sub / 64.
    void Advance(int px, int sub) {
        int exact = Sub + sub + 32;
        int whole = exact >= 0 ? exact / 64 : -((63 - exact) / 64);
        Y += px + whole;
        Sub = exact - 64 * whole - 32;
    }
    // Applies the pending margin before content is placed.
    void Settle() {
        if (!AtTop) Advance(Pending, PendingSub);
        Pending = 0;
        PendingSub = 0;
        AtTop = false;
    }
};

struct THtTableWork; // tablegrid.h
struct THtTableWorkFree {
    void operator()(THtTableWork* w) const;
};

class THtLayoutEngine {
  public:
    THtLayoutEngine(const THtStyledDocument& styles, THtHost& host, const THtPictureFn& pictures)
        : st_(styles), host_(host), pictures_(pictures) {}
    THtLayoutEngine(const THtLayoutEngine&) = delete;
    THtLayoutEngine& operator=(const THtLayoutEngine&) = delete;

    // Lays the children of a block out from flow into out.
    void BlockChildren(const THtNode& block, THtFlow& flow, THtDisplayList& out, THtFloats& floats);
    // Narrowest and widest widths of a node's content.
    void Intrinsic(const THtNode& n, int& minW, int& maxW);
    // A table at the flow position (tables.cpp), and its widths (tablegrid.cpp).
    void Table(const THtNode& table, THtFlow& flow, THtDisplayList& out, THtFloats& floats);
    void TableIntrinsic(const THtNode& table, int& minW, int& maxW);
    // Lays a node's children out as a fresh formatting context of the given
    // content width; returns the content height.
    int Fragment(const THtNode& n, int width, THtDisplayList& out);

    // Lays the absolutely positioned boxes met since the first from out by
    // their offsets in cb, the padding box of the box that holds them.
    void PlaceOutOfFlow(size_t from, const THtRect& cb, THtDisplayList& out);
    size_t OutOfFlowMark() const { return outOfFlow_.size(); }

    const THtStyle& StyleOf(const THtNode& n) const;
    int FontOf(const THtStyle& s);
    // Above and below the baseline of text in a style, its line-height's
    // leading shared out half above and half below.
    void LineExtent(const THtStyle& s, int& above, int& below) {
        LineExtent(s, FontOf(s), above, below);
    }
    // The same for s drawn in font (FontOf(s)).
    void LineExtent(const THtStyle& s, int font, int& above, int& below);
    THtFontMetrics MetricsOf(const THtStyle& s) { return FontMetrics(FontOf(s)); }
    THtFontMetrics FontMetrics(int font);

    // The work of the table being laid out or measured at the next depth
    // of nesting (tablegrid.h); LeaveTable gives it back.
    THtTableWork& EnterTable();
    void LeaveTable();

  private:
    friend class THtTableLayout; // tables.cpp: a table's steps

    struct Inline {
        std::vector<THtAtom> Atoms;
        bool LastSpace = true; // collapse a space that follows this
        int Column = 0;        // pre text: for tabs
        // Puts a box (a picture or a control) in the line, which may
        // break before and after it.
        void PutBox(const THtAtom& box);
    };
    // Atom vectors are lent from a pool, so that each block does not grow
    // one from nothing.
    std::vector<THtAtom> TakeAtoms();
    void GiveAtoms(std::vector<THtAtom>&& atoms);
    // The one walk of inline content, for laying out and for measuring
    // alike: the text, breaks, pictures and anchors of n's inline content
    // become atoms of in, and each block in it goes to block(child, its
    // style) after the atoms before it, the run going on after it.
    template <class TBlock> void InlineWalk(const THtNode& n, Inline& in, const TBlock& block);
    void Text(const std::string& text, const THtStyle& s, Inline& in, bool firstInPre);
    // Room across an inline box's edges (its margin, border and padding).
    void InlineSpacer(const THtStyle& s, int width, Inline& in);
    void Image(const THtNode& n, const THtStyle& s, Inline& in);
    // A missing picture of no given size shows its alt text in a box as
    // browsers do: one line, else wrapped to the room; w and h its size.
    void AltBox(const std::string& alt, const THtStyle& s, THtAtom& a, int& w, int& h);
    // A word of small-caps text: its runs of lower and upper case as atoms.
    void SmallCapsWord(std::string_view word, const THtStyle& s, int font, Inline& in);
    // Form controls (controls.cpp): an inert box in the line, in a
    // picture's place, and its drawing.
    static bool IsControl(const THtNode& n);
    void Control(const THtNode& n, const THtStyle& s, Inline& in);
    static std::string ControlLabel(const THtNode& n);
    void DrawControl(const THtAtom& a, int l, int t, THtDisplayList& out);
    void Flush(Inline& in, const THtNode& block, THtFlow& flow, THtDisplayList& out,
               THtFloats& floats);
    void Lines(const std::vector<THtAtom>& atoms, const THtNode& block, THtFlow& flow,
               THtDisplayList& out, THtFloats& floats);
    void Block(const THtNode& n, THtFlow& flow, THtDisplayList& out, THtFloats& floats);
    void Rule(const THtNode& n, THtFlow& flow, THtDisplayList& out, THtFloats& floats);
    // A block's background picture over its border box, placed in area
    // (the padding box) as its style says, made into it; it is left as
    // it is when the picture is missing.
    void BackgroundPicture(const THtStyle& s, const THtRect& border, const THtRect& area,
                           THtItem& it);
    void PlaceFloat(const THtAtom& a, int y, THtFlow& flow, THtDisplayList& out, THtFloats& floats);
    void EmitPicture(const THtAtom& a, int x, int y, THtDisplayList& out);
    void Anchor(const THtNode& n, int y, THtDisplayList& out);
    void InlineIntrinsic(const std::vector<THtAtom>& atoms, int& minW, int& maxW);
    // An item's number as text; empty for bullets, which are shapes.
    std::string Marker(const THtNode& li, const THtStyle& s);
    // A summary's disclosure triangle at the start of its line.
    void DisclosureMarker(const THtAtom& a, int left, int baseline, THtDisplayList& out);
    // A disc, circle or square bullet left of a list item's first line.
    void Bullet(const THtStyle& s, int contentLeft, int baseline, THtDisplayList& out);
    int Counter(const THtNode& li);

    const THtStyledDocument& st_;
    THtHost& host_;
    const THtPictureFn& pictures_;
    std::unordered_map<const THtNode*, THtPictureInfo> pics_;
    struct IntrinsicWidths {
        const THtNode* Node = nullptr;
        int Min = 0, Max = 0;
    };
    std::vector<IntrinsicWidths> intrinsic_; // by style index
    std::unordered_map<std::string, int> fonts_;
    std::string fontKey_;
    const THtStyle* lastFontStyle_ = nullptr; // of st_, its font in styleFonts_
    std::vector<int> styleFonts_;             // font id by style index, -1 until asked
    std::vector<THtFontMetrics> metrics_;     // by font id
    std::vector<bool> haveMetrics_;
    // A list marker waits for the first line of its item.
    struct PendingMarker {
        bool Active = false;
        std::string Text;
        const THtStyle* Style = nullptr;
        int ContentLeft = 0;
    } marker_;
    std::unordered_map<const THtNode*, int> counters_;
    std::vector<std::vector<THtAtom>> atomPool_;
    std::deque<std::string> ownText_; // preformatted words the atoms view
    std::vector<std::unique_ptr<THtTableWork, THtTableWorkFree>>
        tableWork_; // by depth; see EnterTable
    size_t tableDepth_ = 0;
    // Absolutely positioned boxes met in the flow, waiting for the box
    // that holds them to be laid out; none are gathered while measuring.
    std::vector<const THtNode*> outOfFlow_;
    // The list's first item that belongs to the formatting context being
    // filled: a list marker looks back for its line no further.
    size_t contextStart_ = 0;
    int blank_ = 0;          // empty lines since the last text
    int width_ = 0;          // content width of the block being filled (percent picture widths)
    bool measuring_ = false; // in Intrinsic: boxes take their widest width
};

// Pictures' box sizes from their attributes and natural size.
void PictureBox(const THtNode& img, const THtPictureInfo& pic, int available, int& w, int& h);
int AttrInt(const THtNode& n, const char* name, int fallback);
