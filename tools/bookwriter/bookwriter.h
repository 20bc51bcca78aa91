// The book writer: lays out a reader book resource from pictures, anchors,
// styles and laid-out pages. It is the inverse of the reader's loader and
// shares no code with it, so a misreading on one side shows on the other.
//
// Every block is compressed with bzip2 at block size 9. Styles are kept in
// the order the reader will register them: the five built-ins first, then
// only styles that the reader's comparison tells apart from all earlier
// ones (AddStyle returns the earlier index for one it would not), so the
// indices a page stores stay right after loading.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A picture. Cells are 0x00RRGGBB values, top row first; the writer stores
// them bottom row first as the format wants.
struct TBookImage {
    int32_t Baseline = 0;
    uint8_t Overlap = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint32_t> Cells;
};

struct TBookAnchor {
    std::string Name;
    int32_t Page = 0;
};

struct TBookStyle {
    std::string FontName;
    uint8_t StyleBits = 0;
    int32_t Size = 0;
    int32_t Colour = 0; // 0x00BBGGRR
    uint8_t Kind = 0;   // 0 control, 1 character, 2 picture, 4 glyph picture
    std::string LinkText;
};

struct TBookItem {
    uint16_t Code = 0;
    uint16_t Style = 0;
};

struct TBookLine {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t LeftIndent = 0;
    int32_t RightIndent = 0;
    uint8_t Align = 0;
    std::vector<TBookItem> Items;
};

struct TBookPage {
    std::vector<TBookLine> Lines;
    uint8_t Reserved = 0; // the first byte of the page block
};

// Raised for what cannot be stored: a header text over 255 bytes, a picture
// whose cells do not match its size, a style index out of range.
class EBookWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TBookWriter {
  public:
    TBookWriter();

    // Header. Texts are stored as 256-byte short strings.
    std::string Title, Author, Publisher, Edition;
    int32_t BookWidth = 0;
    int32_t BookHeight = 0;
    int32_t LeftMargin = 0;
    int32_t TopMargin = 0;
    int32_t RightMargin = 0;
    int32_t BottomMargin = 0;
    int32_t BackgroundImage = -1;
    int32_t DigitImages = 0;
    uint8_t GlyphBlend = 255;
    uint32_t GlyphKeyColour = 0x00FFFFFF; // low three bytes stored
    int32_t FirstSpreadPage = 0;
    uint8_t SpineLine = 0;
    int32_t SpineColour = 0;

    // The page block of the table's trailing entry (never shown).
    TBookPage TrailingPage;
    // Layout choices the loader must not depend on: page blocks written in
    // reverse order (the trailing one still last), and Gap unused bytes
    // before each page block.
    bool ReversePageBlocks = false;
    int32_t PageGap = 0;
    // How the streams are made, never what they hold: bzip2 block sizes
    // fitted to each stream (a small picture's or page's stream then needs
    // a ninth of the memory to unpack; "BZh9" otherwise), and the pictures
    // and pages compressed on that many threads at once (the output is the
    // same).
    bool FitBlockSizes = false;
    unsigned Threads = 1;

    // Each returns the index that page items and header fields use.
    int32_t AddImage(const TBookImage& Image);
    int32_t AddAnchor(const std::string& Name, int32_t Page);
    // Index of the first stored style the reader would take as equal to
    // Style, else Style appended. Indices 0..4 are the built-ins.
    int32_t AddStyle(const TBookStyle& Style);
    int32_t AddPage(const TBookPage& Page);

    const std::vector<TBookStyle>& Styles() const { return StyleList; }
    const std::vector<TBookPage>& Pages() const { return PageList; }

    // The complete resource. Throws EBookWriteError.
    std::vector<uint8_t> Build() const;

    // The decompressed contents of the blocks, for tools that want them.
    std::vector<uint8_t> ImageBlockBytes() const;
    std::vector<uint8_t> AnchorBlockBytes() const;
    std::vector<uint8_t> StyleBlockBytes() const;
    static std::vector<uint8_t> PageBytes(const TBookPage& Page);

  private:
    std::vector<TBookImage> ImageList;
    std::vector<TBookAnchor> AnchorList;
    std::vector<TBookStyle> StyleList;
    std::vector<TBookPage> PageList;
};

// One bzip2 stream of Size bytes, block size 9, or with Fit the block size
// that holds the data in one block (bzip2's first step can grow data by a
// few per cent, so the fit keeps a margin).
std::vector<uint8_t> Bzip2Compress(const uint8_t* Data, size_t Size, bool Fit = false);
inline std::vector<uint8_t> Bzip2Compress(const std::vector<uint8_t>& Data, bool Fit = false) {
    return Bzip2Compress(Data.data(), Data.size(), Fit);
}
// A compressed block: int32 length, then the bzip2 stream of Data.
std::vector<uint8_t> CompressedBlock(const std::vector<uint8_t>& Data, bool Fit = false);
// Sum of the byte values of Name, as the style records store it.
int32_t FontNameSum(const std::string& Name);
