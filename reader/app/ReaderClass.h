// ReaderClass: the reader's main window TPagorix (ReaderClass_win.h) and,
// here, the parts of it that need no window: the texts it shows and the
// settings key of a book (ReaderClass.cpp), the turned picture's geometry
// and the page-number lines (ReaderDisplay.cpp), the arithmetic of the
// hidden controls: link targets, the page slider, the fade and the
// highlight (ReaderControls.cpp), and the print dialog's page numbers and
// the build date (ReaderPrint.cpp).
//
// reader/app is the top of the reader: it may use every reader folder and
// base/, and nothing but tools, tests and benchmarks uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

class TBook;
class TLine;
class TViewItem;
class TXif;

// Start-up failed: no book was found, or it could not be loaded. The
// message is meant for the user.
class EReaderStart : public std::runtime_error {
  public:
    EReaderStart(const std::string& Message, int ExitCode)
        : std::runtime_error(Message), ExitCode(ExitCode) {}
    int ExitCode;
};

namespace pagorix {

constexpr std::uint32_t SplashMinimum = 1500; // ms the information box stays up
constexpr std::int32_t FadeIdle = 0xFFFF;
constexpr const char* CaptionSuffix = " - pagorix";

// What the reader says when memory runs out, and when it refuses a link.
constexpr const char* NoMemoryToOpenText =
    "Pagorix could not start:\r\nthere is not enough memory to open this book.";
constexpr const char* NoMemoryForPageText = "There is not enough memory to show this page.";
constexpr const char* NoMemoryToTurnText = "There is not enough memory to turn the page.";
constexpr const char* RefusedLinkText =
    "This link does not lead to a web page or a mail\r\naddress, so it is not opened.";
// What the reader says when printing fails part of the way.
constexpr const char* PrintFailedText =
    "The printer reported an error: not every page was printed.";

// Peak intensity (percent) of the highlight by area id 0..5, and while
// the mouse is over a link.
extern const std::int32_t PeakByArea[6];
constexpr std::int32_t LinkPeak = 1;
// The peak in use.
extern std::int32_t Peak;

// --- texts and settings (ReaderClass.cpp) ---

// Breaks Text into lines of at most Width characters at spaces, joined by
// CR LF, so that a long message fits a box (boxes do not wrap). A word
// longer than Width keeps a line of its own.
std::string WrapText(const std::string& Text, std::size_t Width);
// The information and about boxes' text: author, title, publisher and
// edition.
std::string BookInfoText(const TBook& Book);
// The settings path of Book: "Books\" + title + "\" + edition, each part
// cleaned by SanitiseKeyName.
std::string BookKey(const TBook& Book);
// The page a stored "LastViewedPage" value names: the whole number it
// holds, read as ParseInt32 reads it; 0 for anything else.
std::int32_t StoredPage(const std::string& Text);
// What the reader says of page Page, whose block could not be read (Error
// is the loader's message): the page shows empty.
std::string DamagedPageText(std::int32_t Page, const std::string& Error);

// --- the picture on the screen (ReaderDisplay.cpp) ---

// The page point (PX, PY) that window point (X, Y) shows in Orientation
// (0 upright, 1 upside down, 2 and 3 a quarter turn either way) for a
// window of W x H.
void TurnPoint(std::uint8_t Orientation, std::int32_t W, std::int32_t H, std::int32_t X,
               std::int32_t Y, std::int32_t& PX, std::int32_t& PY);
// The cell of Source that window point (X, Y) shows in Orientation, for a
// window of W x H: the page point a click there goes to (MapPoint: the turn,
// then a coordinate past the page's side becomes 0), so the picture and
// the clicks agree on every pixel, its edges included.
void TurnedSource(std::uint8_t Orientation, std::int32_t W, std::int32_t H, std::int32_t X,
                  std::int32_t Y, std::int32_t SourceW, std::int32_t SourceH, std::int32_t& SX,
                  std::int32_t& SY);
// Fills every cell of Turned (the window's size) with the cell of Source
// that TurnedSource names.
void TurnPicture(std::uint8_t Orientation, TXif& Source, TXif& Turned);
// A centred line of digit pictures (style 2, pictures DigitImages + digit)
// showing Number.
std::unique_ptr<TLine> NumberLine(std::int32_t Number, std::int32_t DigitImages);

// --- the hidden controls (ReaderControls.cpp) ---

// What a link item leads to: its style's link text, for an anchor page
// number (style 4) followed by "#" and the anchor's name; "" when the
// style or the anchor is missing or there is no link.
std::string LinkTarget(const TViewItem& Item);
// The knob of page Page (of Pages) on a slider Length rows long: its top
// and bottom rows A and E, counted from the slider's top, kept at least
// 3 rows apart and off the slider's ends.
void KnobRows(std::int32_t Page, std::int32_t Pages, std::int32_t Length, std::int32_t& A,
              std::int32_t& E);
// The page row Y of a slider from Top to Bottom (Bottom != Top) picks
// among Pages pages, truncated toward zero and kept within int32.
std::int32_t SliderPage(std::int32_t Y, std::int32_t Top, std::int32_t Bottom, std::int32_t Pages);
// One 50 ms step of the highlight's fade: Tick advances (in -10..0, hold
// 1..80, out 81..120, then FadeIdle) and Intensity follows it up to Peak
// and back to 0.
void FadeStep(std::int32_t& Tick, double& Intensity, std::int32_t Peak);
// The blend level that shows the overlay at Intensity percent over the
// page: (100 - Intensity) * 2.5, truncated, within 0..255.
std::uint8_t HighlightLevel(double Intensity);

// --- printing and boxes (ReaderPrint.cpp) ---

// Page as the print dialog's 16-bit page numbers hold it: brought into
// 0 .. 65535.
std::uint16_t DialogPage(std::int32_t Page);
// The whole-pixel enlargement for a printer of DotsPerInch: DotsPerInch
// div 96, and 1 below 96 dots per inch (0 would print nothing).
std::uint32_t PrintScale(std::int32_t DotsPerInch);
// The build date shown in the build-date box.
std::string BuildDate();

} // namespace pagorix
