// THtDocumentView: one shown document with its scroll position, hovered
// link and selection, over a host. The control (HTMLViewer.h) is a thin
// layer of events and a window over this.
//
// Loading parses, styles and lays out at once, raising the include, sound
// and picture callbacks synchronously in document order. A picture is
// asked for once per distinct source and load (sources compared as written
// but for ASCII case, the way the system's file names compare), and that
// one answer, picture or missing, serves every use of it and every later
// layout of the document; a new host asks again. Positions given to the
// input operations are client coordinates; the view adds the scroll
// position.
//
// Running out of memory: a load or layout that throws (std::bad_alloc, or
// whatever a callback lets out) leaves the view cleared, with nothing of
// the old or the half-built document kept, and the exception goes on to
// the caller; the view is then as after Clear and takes the next load.
//
// Hot spots are links (of text, and of pictures in them) and the areas of
// client-side image maps: a picture whose usemap names a map of the
// document takes the point for the first of its areas that contains it (in
// picture pixels, a scaled picture's point mapped back); over none of them
// the picture's own link, if it is in one, applies. An area shows the hand and clicks as a link
// does but is no hovered link (it takes no hover colour).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "htmlview/display.h"
#include "htmlview/dom.h"
#include "htmlview/host.h"
#include "htmlview/imagemap.h"
#include "htmlview/layout.h"
#include "htmlview/selection.h"
#include "htmlview/style.h"

struct THtViewSettings {
    THtStyleDefaults Style;
    bool ViewImages = true;
    bool PlainTextGuess = true; // a document without markup is shown as plain text
    THtColor Background = 0xFFFFFF;
    THtColor OverLink = 0x0000FF;
    bool OverLinksActive = false;
    bool NoLinkUnderline = false;
    bool NoSelect = false;
};

struct THtPaintState {
    THtColor Background = 0xFFFFFF;
    int BackgroundPicture = -1;
    int PictureWidth = 0, PictureHeight = 0;
    int HoverLink = -1;
    THtColor OverLink = 0x0000FF;
    bool OverLinksActive = false;
    bool NoLinkUnderline = false;
    THtTextPos SelStart, SelEnd; // empty when equal
};

// Where the items of a list lie down the document, so that painting a
// part of a long document (a printed page of hundreds) reads only the
// items that may be in it. Built for one list, valid while it is.
class THtItemIndex {
  public:
    explicit THtItemIndex(const THtDisplayList& list);
    // In out: the items whose boxes reach into rows top..bottom (both in),
    // and maybe a few more, ascending.
    void ItemsIn(int top, int bottom, std::vector<uint32_t>& out) const;

  private:
    static constexpr int kBand = 256; // rows of a band
    struct TTall {
        uint32_t Item;
        int Top, Bottom;
    };
    std::vector<uint32_t> starts_; // band b's items: items_[starts_[b] .. starts_[b + 1])
    std::vector<uint32_t> items_;
    std::vector<TTall> tall_; // items across many bands
};

// Paints the part of list that lies in clip (document coordinates) with
// the document's (dx, dy) at the target's origin; with an index of the
// list, reading only the items it gives for the clip.
void PaintDisplayList(THtHost& host, const THtDisplayList& list, const THtPaintState& state,
                      const THtRect& clip, int dx, int dy, const THtItemIndex* index = nullptr);

// Orders picture sources without regard to ASCII case.
struct THtSourceLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class THtDocumentView {
  public:
    using IncludeFn = THtIncludeFn;
    // src -> the picture's bytes; false when there are none.
    using PictureBytesFn = std::function<bool(const std::string& src, std::vector<uint8_t>& bytes)>;
    using SoundFn = std::function<void(const std::string& src, int loop, bool terminate)>;
    using LinkFn = std::function<void(const std::string& href)>;
    // url -> the style sheet's bytes; false when there are none.
    using SheetBytesFn = std::function<bool(const std::string& url, std::string& bytes)>;

    IncludeFn OnInclude;
    PictureBytesFn OnPicture;
    SoundFn OnSound;
    LinkFn OnLink; // a link was clicked
    // A linked or imported style sheet is needed: asked once per distinct
    // URL (without regard to ASCII case) and load, at most htMaxSheets of
    // them, each read up to htMaxSheetBytes.
    SheetBytesFn OnStyleSheet;
    static constexpr size_t htMaxSheets = 64;
    static constexpr size_t htMaxSheetBytes = 4u << 20;

    void SetHost(THtHost* host);
    THtHost* Host() const { return host_; }

    // Replaces the document with the HTML (or plain) text and lays it out.
    void Load(std::string text, const THtViewSettings& settings);
    void Clear(const THtViewSettings& settings);
    // Drops the document before a load, stopping its sound if it had one
    // (an empty page until the load lays out the next).
    void Unload();
    // Cleared after a load that failed before it reached Load (the text
    // could not be read): scroll bars and all in step, the sound stopped.
    void Failed();
    bool HasDocument() const { return doc_.Root != nullptr; }
    void SetSettings(const THtViewSettings& s) { settings_ = s; }
    const THtViewSettings& Settings() const { return settings_; }

    void Resize(int width, int height);
    int ClientWidth() const { return width_; }
    int ClientHeight() const { return height_; }
    void Relayout();

    int Position() const { return pos_; }
    void SetPosition(int y);
    int MaxPosition() const;
    // Sideways, when the document is wider than the client area.
    int HPosition() const { return xpos_; }
    void SetHPosition(int x);
    int MaxHPosition() const;
    int DocumentWidth() const { return list_.Width; }
    int DocumentHeight() const { return list_.Height; }
    const std::string& Title() const { return doc_.Title; }
    bool ScrollToAnchor(const std::string& name);
    const THtDisplayList& List() const { return list_; }
    const THtDocument& Document() const { return doc_; }
    const THtStyledDocument& Styles() const { return styles_; }

    // Paints the client area through the host.
    void Paint();
    // Input, client coordinates.
    void MouseMove(int x, int y);
    void MouseDown(int x, int y, bool shift);
    void MouseUp(int x, int y);
    void DoubleClick(int x, int y);
    void MouseLeave();
    void Wheel(int delta, bool horizontal = false);
    bool KeyDown(int vk, bool ctrl, bool shift);
    // What a client point is over: a link (an index of the document's
    // links), or an area of a picture's map (Href null for one that is no
    // link: it takes the point all the same), or nothing. Valid until the
    // next load or clear.
    struct THtHotSpot {
        int Link = -1;
        const THtMapArea* Area = nullptr;
        bool operator==(const THtHotSpot&) const = default;
        bool IsLink() const { return Link >= 0 || (Area && Area->Href); }
    };
    THtHotSpot HotSpotAt(int x, int y) const;
    // The href a hot spot leads to; "" for none.
    std::string HotSpotHref(const THtHotSpot& spot) const;
    // The link index at a client point; -1 for none, and over an area.
    int LinkAt(int x, int y) const { return HotSpotAt(x, y).Link; }
    const std::string& LinkHref(int link) const { return styles_.Links[static_cast<size_t>(link)]; }
    int HoverLink() const { return hover_; }

    // The selected text as a browser copies it: blocks on lines of their
    // own, an empty line around paragraphs, table cells parted by tabs and
    // rows by line breaks, <br> a line break, wrapped lines joined by a
    // space, preformatted text as written, no list markers; lines joined by
    // CR LF.
    std::string SelText() const;
    void SelectAll();
    bool HasSelection() const { return selStart_ != selEnd_; }
    THtTextPos TextPosAt(int docX, int docY) const;

    // Printing: the document laid out again through another host at a page
    // width, then cut into pages of a height without cutting lines.
    THtDisplayList LayoutFor(THtHost& host, int width);
    static std::vector<int> PageBreaks(const THtDisplayList& list, int pageHeight);
    THtPaintState PaintState() const;

  private:
    void Build(std::string text);
    // The styles for the window's size as it is now.
    void Restyle();
    bool SheetText(const std::string& url, std::string& text);
    THtPictureInfo Picture(const std::string& src);
    // Forgets the document and all made for it; raises no event.
    // keepSpare: the items' storage is kept for the next layout (a load
    // follows); otherwise it goes too.
    void Drop(bool keepSpare = false);
    // Shift with an arrow, page up or down, home or end (with ctrl: of the
    // document): moves the selection's free end.
    void ExtendSelection(THtSelectMove move);
    void Changed(); // repaint and scroll bar
    int LineStep() const { return 20; }

    THtHost* host_ = nullptr;
    THtViewSettings settings_;
    THtDocument doc_;
    THtStyledDocument styles_;
    THtDisplayList list_;
    // The storage of the items of the last list dropped, emptied, for the
    // next layout: fresh storage for a long page costs a fault per page of
    // memory on every load (see KeepSpare).
    std::vector<THtItem> spareItems_;
    std::vector<THtStyle> spareStyles_; // the same for the styles
    std::map<std::string, THtPictureInfo, THtSourceLess> pictures_;
    // The style sheets read for the document, by URL: "" for one that is missing.
    std::map<std::string, std::string, THtSourceLess> sheets_;
    THtMediaWindow styledFor_; // the window the styles were computed for
    THtPictureInfo background_;
    int width_ = 0, height_ = 0, pos_ = 0, xpos_ = 0;
    THtImageMaps maps_;
    int hover_ = -1;
    THtHotSpot pressed_;
    bool dragging_ = false, dragged_ = false;
    THtTextPos selStart_, selEnd_, anchor_;
    bool hadSound_ = false;
    std::set<std::string> visited_; // hrefs clicked in this view, for the visited colour
};
