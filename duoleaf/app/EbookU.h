// The reader's rules, apart from its window: where the pages of a page
// list lie, how the five page commands move the two page indices in each
// mode, how a page file is shown and labelled, what a clicked link is, and
// what an include keyword inserts. The form (EbookF_win.h) holds the state and
// calls these; they take and return plain values so they can be checked
// without windows.
//
// Page indices are indices into the page list; -1 means "no page".
#pragma once

#include <string>
#include <vector>

#include "duoleaf/forms/DateTime.h"

// The page range of a page list. Pages lie strictly between the lines whose
// file-name part is exactly "bookbegin.htm" and "bookend.htm" (case matters);
// without the first marker they start at the first line, without the second
// they run to the last. Fewer than two pages make an empty book.
struct TPageRange {
    int FirstPage = 0;
    int LastPage = -1;
    bool Empty() const { return FirstPage >= LastPage; }
    int PageCount() const { return LastPage - FirstPage + 1; }
};
TPageRange FindPageRange(const std::vector<std::string>& lines);

struct TSpread {
    int LeftPage = -1;
    int RightPage = -1;
    bool operator==(const TSpread&) const = default;
};

enum TPageCommand { pcFirst, pcPrevious, pcNext, pcLast };

// The spread after a command. Single-page mode moves the left page by one
// and leaves no right page; two-page mode moves by two and keeps the pages
// side by side, so with an odd count the last spread overlaps the one
// before it. The range must not be empty.
TSpread MovePages(TPageCommand cmd, TSpread s, const TPageRange& r, bool singlePage);

// The spread for the current mode after a mode switch: single-page mode
// drops the right page; two-page mode puts the next page on the right, or
// the last two pages when the left one is the last.
TSpread FitSpread(TSpread s, const TPageRange& r, bool singlePage);

// The spread that starts each mode on the first page.
TSpread FirstSpread(const TPageRange& r, bool singlePage);

// The answer of the go-to-page box.
struct TGotoAnswer {
    enum TKind { gaNothing, gaMessage, gaGo } Kind = gaNothing;
    std::string Message; // gaMessage: the text to show
    TSpread Spread;      // gaGo: the new spread
};
// "" (also Cancel) does nothing; a text that is no whole number gives
// text + " is an invalid page number"; a number outside 1..PageCount gives
// "page out of range". In two-page mode the last page number shows the
// last two pages with the asked one on the right.
TGotoAnswer GotoPage(const std::string& answer, const TPageRange& r, bool singlePage);
// "Goto (1 - N" (the box's prompt; it has no closing parenthesis).
std::string GotoPrompt(const TPageRange& r);

enum TPageKind { pkHtml, pkPicture, pkNone };
// By the extension in small letters: .htm .html .txt are documents,
// .bmp .gif .jpg pictures, anything else is not shown.
TPageKind PageKindOf(const std::string& fileName);
// The document that shows a picture page: four lines with the file name
// in an img element.
std::vector<std::string> PictureDocument(const std::string& fileName);
// "page " + number + " - " + file name without its extension.
std::string StatusText(int listIndex, const TPageRange& r, const std::string& fileName);

enum TLinkKind { lkWeb, lkRefused, lkSound, lkPage };
// "http:", "https:" or "mailto:" in any letter case: a web or mail link,
// which the shell opens only when it is a well-formed address that cannot
// name a program or a file (IsSafeWebLink); any other link of those
// schemes is refused. Then an extension .MID, .WAV or .MP3 in any case:
// sound; anything else a page in the archive. A book is outside input, so
// nothing but these addresses and our own sound files reach the shell.
TLinkKind LinkKindOf(const std::string& src);
// Ext (with its dot) in capitals is one of the three sound extensions.
bool IsSoundExtension(const std::string& ext);
// folder + "tmpsound" + ext in capitals. ext must be a sound extension.
std::string SoundTempFile(const std::string& folder, const std::string& ext);
// The three files the program may have written, in small letters.
std::vector<std::string> SoundTempFiles(const std::string& folder);

// A page link split into its file name (the file-name part of the text
// before the first "#") and the anchor after it.
struct TPageLink {
    std::string FileName;
    std::string Anchor;
};
TPageLink SplitPageLink(const std::string& src);

// What an include keyword inserts (compared exactly): "owner", "date"
// (d-mmmm-yyyy), "time" (hh:nn:ss with the system's separator), "quensoft"
// (a link to the book tool's home page), "pages" (the page count) and
// "page" (the viewer's list index, nothing for -1). Others insert nothing.
struct TIncludeContext {
    std::string OwnerName;
    int PageCount = 0;
    int PageIndex = -1;
    TDateTimeParts Now;
    TFormatSettings Format;
};
std::string IncludeTextFor(const std::string& command, const TIncludeContext& c);

// What the reader says when a member of its book cannot be read:
// "The book is damaged: \"name\" could not be read." with the archive's
// own reason in brackets before the stop when there is one.
std::string DamagedBookText(const std::string& member, const std::string& reason);
// What it says when a page needs more memory than there is.
std::string NoMemoryForPageText();

// The web page of the book tool's maker and the about box text.
extern const char* const QuirewrightHome;
std::string QuirewrightLink();
std::string AboutText();
