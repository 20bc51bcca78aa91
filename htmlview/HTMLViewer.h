// THTMLViewer: the HTML viewer control that duoleaf shows its pages in.
//
// The control is a portable document view (parse, style, lay out, paint,
// hit-test, select, paginate) over a small host interface (htmlview/host.h)
// plus, in the Win32 build, a child window that owns a GDI host and feeds
// the view its paint, size, scroll, mouse and key messages. It builds on
// base/ (streams, string lists, ASCII case) and nothing else. Everything the
// page asks for outside its own text (pictures, style sheets, sounds,
// includes, link clicks) goes through the events below, raised
// synchronously while a document loads or while a click is processed.
// An exception thrown by a handler never leaves the control (nor its window
// procedure): a failed picture request shows the picture as missing, a
// failed style sheet request leaves the sheet out, a failed include
// inserts nothing, a failed sound request is passed over,
// and a failed link click ends there (the viewer does not follow the link
// on its own); the document and the control stay as they were otherwise.
//
// Settings are plain fields: they take effect at the next load, except
// DefOverLinkColor, htOptions and NoSelect, which are read at every paint
// and mouse move. Colours are system colour values, 0x00BBGGRR.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Classes.h"

#ifdef _WIN32
#include <windows.h>
#endif

using THtColor = uint32_t;

enum THtBorderStyle { htFocused, htNone, htSingle };

// htOptions is a set of these flags.
enum THtOption : unsigned {
    htOverLinksActive = 1u << 0, // a link under the mouse takes DefOverLinkColor
    htNoLinkUnderline = 1u << 1, // links are drawn without an underline
};
using THtOptions = unsigned;

// CharSet value meaning "the system's default character set".
constexpr int htDefaultCharSet = 1;

// A link was clicked, or an area of a picture's client-side image map
// (<img usemap="#name"> with <map name="name"><area ...>; a scaled picture
// is hit-tested in its own pixels). SRC is the href as written in the
// page. Setting Handled to true stops the viewer's own handling, which
// scrolls to the anchor of a link within the document ("#name") and leaves
// other links be.
using THotSpotClickEvent =
    std::function<void(TObject* Sender, const std::string& SRC, bool& Handled)>;

// The page needs a picture: raised once per distinct SRC of a document
// load (SRCs that differ only in ASCII case are one), when the layout
// first comes to it; that answer, the picture or its absence, serves every
// use of it on the page, also when the page is laid out again for another
// width (a new host, SetHost or CreateHandle, asks again). Stream comes
// in null; a handler that sets it to a stream holding the picture's bytes
// lets the viewer decode it, reading from the stream's beginning during
// the event (the handler keeps ownership): up to the stream's position when
// that is past the start (so a reused stream's older bytes beyond it are
// ignored), else all of it. Left null, the picture shows as missing.
using TGetImageEvent =
    std::function<void(TObject* Sender, const std::string& SRC, TMemoryStream*& Stream)>;

// The page needs a style sheet: a <link rel="stylesheet" href="..."> (not
// one for print only, nor an alternate sheet), or an @import of a sheet
// the page applies. Raised while the document loads, in the order the
// sheets apply, once per distinct URL of a load (URLs that differ only in
// ASCII case are one), for at most 64 URLs; a layout for another window
// size asks nothing more. URL is the href as the page writes it; a sheet
// that a linked sheet imports comes resolved against that sheet's URL (its
// folder joined with '/', "." and ".." steps taken: "css/main.css"
// importing "../base.css" asks for "base.css", "css/x/../y.css" for
// "css/y.css"), and one with a scheme or from the root ("http://...",
// "/x.css") comes as written. Pictures a linked sheet names (url(...))
// are asked for through OnImageRequest resolved the same way. Stream
// comes in null and is handed over as in OnImageRequest (read from its
// beginning during the event, up to its position when that is past the
// start, else all of it; a sheet of more than 4 MB is left out); its
// bytes are read as a page's are
// (Windows-1252, or UTF-8 turned into it). Left null, the sheet is missing
// and the page shows without it. Without a handler no linked sheet is
// read, and a page shows as it did before linked sheets were read.
using TGetStyleSheetEvent =
    std::function<void(TObject* Sender, const std::string& URL, TMemoryStream*& Stream)>;

// A document's <bgsound src loop> was read (Loop: the loop attribute, 1 when
// absent, -1 for "infinite"; Terminate false), or a document with a sound is
// replaced, or the document is cleared (always): SRC empty, Loop 0,
// Terminate true, asking to stop a playing sound.
using TSoundType =
    std::function<void(TObject* Sender, const std::string& SRC, int Loop, bool Terminate)>;

// An include comment <!--#keyword name="value" ...--> was read. Command is
// the keyword as written; Params holds one "name=value" line per parameter
// and passes to the handler, which may keep or free it. A handler that sets
// Buffer to BuffSize bytes of text has that text read as HTML in the
// comment's place; the viewer copies it as soon as the handler returns.
// Buffer comes in null and BuffSize 0.
using TIncludeType =
    std::function<void(TObject* Sender, const std::string& Command,
                       std::unique_ptr<TStringList> Params, const char*& Buffer, int& BuffSize)>;

class THtHost;
class THtDocumentView;
struct THtViewSettings;

class THTMLViewer : public TComponent {
  public:
    explicit THTMLViewer(TComponent* owner = nullptr);
    ~THTMLViewer() override;
    THTMLViewer(const THTMLViewer&) = delete;
    THTMLViewer& operator=(const THTMLViewer&) = delete;

    // --- settings ---
    bool ViewImages = true; // false: pictures are not requested, boxes shown
    // Whether a document without markup is shown as plain text (monospaced,
    // as written): the guess a text file (.txt) needs. False: every document
    // is read as HTML, whatever it starts with (.htm and .html pages, which
    // may well start with a line of text and hold few tags). Read at each load.
    bool PlainTextGuess = true;
    THtBorderStyle BorderStyle = htFocused; // htNone: no frame around the client area
    int HistoryMaxCount = 0;                // kept for callers; the control keeps no history
    std::string DefFontName = "Times New Roman";
    std::string DefPreFontName = "DejaVu Sans Mono,Courier New"; // as the generic monospace
    THtColor DefFontColor = 0x000000;
    int DefFontSize = 12;                // points, the size of <font size=3>
    THtColor DefHotSpotColor = 0xFF0000; // links (blue)
    // Links whose href was clicked in this control show in this colour (or
    // the page's vlink) from the next load on.
    THtColor DefVisitedLinkColor = 0x800080;
    THtColor DefOverLinkColor = 0x0000FF; // a link under the mouse, with htOverLinksActive
    bool NoSelect = false;                // true: the mouse does not select text
    int CharSet = htDefaultCharSet;
    THtColor DefBackground = 0xFFFFFF; // behind documents that set no background
    // Print margins in centimetres, measured from the paper's printable area.
    double PrintMarginLeft = 2, PrintMarginRight = 2, PrintMarginTop = 2, PrintMarginBottom = 2;
    THtOptions htOptions = 0;

    // --- events ---
    THotSpotClickEvent OnHotSpotClick;
    TGetImageEvent OnImageRequest;
    TGetStyleSheetEvent OnStyleSheetRequest;
    TSoundType OnSoundRequest;
    TIncludeType OnInclude;

    // --- operations ---
    // Reads the document from the stream's position to its end (bytes in
    // Windows-1252; with PlainTextGuess, a document without markup reads as
    // plain text), lays it
    // out for the current width and shows it from the top. Raises the sound,
    // image and include events while it loads. A stream that cannot be read
    // leaves an empty document.
    // Out of memory: the document shown before is dropped first, and a page
    // too large for the memory left makes these operations throw
    // std::bad_alloc; the control is then cleared (an empty page, any sound
    // the page started stopped, nothing of it kept), paints, scrolls and
    // answers input as an empty control does, and takes the next load.
    // A layout for a new size that runs out of memory clears it the same
    // way (within the window the exception goes no further). A picture
    // that does not fit shows as missing.
    void LoadFromStream(TStream& stream);
    // The same for the lines of a list, joined with CR LF.
    void LoadStrings(const TStringList& lines);
    // The same for a text held in memory.
    void LoadFromString(const std::string& text);
    // Drops the document (raising OnSoundRequest with an empty SRC and
    // Terminate true) and shows an empty page in DefBackground.
    void Clear();
    // Scrolls so that the anchor (<a name>, or any element's id) is at the
    // top, as far as the document's length allows. The name is compared
    // exactly, then without regard to ASCII case. False when there is no such
    // anchor; the position then stays.
    bool ScrollToAnchor(const std::string& name);
    // Prints pages fromPage..toPage (counted from 1; pages past the end are
    // skipped) of the current document on the current default printer, laid
    // out at the printable width inside the print margins, with no dialog.
    // Returns the number of pages printed; 0 when there is no printer, no
    // document or no page in the range; -1 when the printer failed the job
    // (starting or ending the document or a page), so not every page in the
    // range came out.
    int Print(int fromPage, int toPage);
    // Puts the selected text on the clipboard as plain text. False (and the
    // clipboard untouched) when nothing is selected.
    bool CopyToClipboard();
    // Sets DefBackground and repaints.
    void SetDefBackground(THtColor colour);

    // --- state ---
    // The selected text as a browser copies it (see THtDocumentView::SelText),
    // lines joined by CR LF.
    std::string SelText() const;
    void SelectAll();
    int Position() const;       // vertical scroll position in pixels
    void SetPosition(int y);    // clamped to the document
    int DocumentHeight() const; // laid-out height in pixels
    // Sideways: content wider than the client area (a wide table or
    // picture, a long word) makes the document wider, and a horizontal
    // scroll bar appears for as long as it is.
    int HPosition() const;             // horizontal scroll position in pixels
    void SetHPosition(int x);          // clamped to the document
    int DocumentWidth() const;         // at least the client width
    std::string DocumentTitle() const; // text of <title>

    // Size of the client area the document is laid out for; the Win32 window
    // keeps it in step with its own client area. A new width lays the
    // document out again, which may throw std::bad_alloc as a load does.
    void SetClientSize(int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;

#ifdef _WIN32
    // --- the window (Win32) ---
    // Makes the control's window: a visible child of parent at the given
    // bounds in parent's client coordinates. Call once; later calls return
    // the existing window. Returns null when the system refuses (the control
    // then works headless). The window is destroyed with the object.
    HWND CreateHandle(HWND parent, int left, int top, int width, int height);
    HWND Handle() const;
    // Moves and sizes the window (parent's client coordinates); the document
    // is laid out again for the new width.
    void SetBounds(int left, int top, int width, int height);
    void SetVisible(bool visible);
    // Class name of the control's windows.
    static const char* WindowClassName();
    // Printing onto a device context the caller owns (a printer's, or a
    // bitmap's for a preview): the number of pages the document takes in
    // the device's printable area inside the print margins, and one of them
    // (counted from 1) painted as Print prints it, without starting or
    // ending a page. PaintPrintPage is false for a page that does not exist.
    int PrintPageCount(HDC dc);
    bool PaintPrintPage(HDC dc, int page);
#endif

    // --- headless use (tests, tools) ---
    // Uses host for measuring, drawing, pictures, cursors and the clipboard
    // instead of the window's own (which CreateHandle sets); null leaves the
    // control without one. Not owned.
    void SetHost(THtHost* host);
    // Paints the visible part of the document through the current host.
    void Paint();
    // Input in client coordinates, as the window feeds it.
    void MouseMove(int x, int y);
    void MouseDown(int x, int y, bool shift);
    void MouseUp(int x, int y);
    void MouseDoubleClick(int x, int y); // selects the word there
    void MouseLeave();
    // Multiples of 120, positive scrolls up (or left, horizontal: the wheel
    // with shift held).
    void Wheel(int delta, bool horizontal = false);
    // Keys by their Win32 virtual-key codes: up, down, left, right, page
    // up/down, home, end, space; ctrl+C copies, ctrl+A selects all; unless
    // NoSelect, shift with an arrow, page up or down, home or end moves the
    // selection's free end (by a character, a line, a page with the window
    // along, to the line's start or end; with ctrl, home and end go to the
    // start or end of the document), starting at the first text in the
    // window when nothing is selected. True when used.
    bool KeyDown(int virtualKey, bool ctrl, bool shift);
    // The link under a client point: a text link's href or an image map
    // area's ("" for none, and for an area without a link).
    std::string LinkAt(int x, int y) const;

    THtDocumentView& View() {
        return *view_;
    }

  private:
    // Drops the document shown, reads the next one's text and loads it.
    void LoadText(const std::function<std::string()>& read);
    void Load(std::string text);
    THtViewSettings Settings() const;
    void SyncLiveSettings();

    std::unique_ptr<THtDocumentView> view_;
    std::unique_ptr<TObject> window_; // the Win32 window's state
};
