// Markdown to the typesetter's document: blocks of inline runs, read with
// libcmark-gfm (tables, footnotes and strikethrough on). Every block and
// run keeps its source line for messages.
//
// Anchors: each heading gets one from its text (lower case, spaces to
// hyphens, other punctuation dropped) or from a trailing "{#name}"; an
// inline <a id="name"></a> (or name=) sets one anywhere in the text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum TRunFlags : uint8_t { rfEmph = 1, rfStrong = 2, rfCode = 4, rfStrike = 8 };

struct TRun {
    enum TKind : uint8_t { rkText, rkBreak, rkFootnote, rkAnchor, rkImage } Kind = rkText;
    std::string Text; // rkText: the text; rkFootnote: the label; rkAnchor: the name;
                      // rkImage: the picture's path (as written)
    uint8_t Flags = 0;
    std::string Link; // link target as written ("" for none)
    std::string Alt;  // rkImage: its alternative text
    int Line = 0;
};

struct TBlock {
    enum TKind : uint8_t {
        bkHeading,
        bkParagraph,
        bkCode,
        bkQuote,
        bkList,
        bkItem,
        bkRule,
        bkTable,
        bkPicture, // a paragraph holding one picture only
        bkNotes,   // a footnote definition (Text is its label)
    } Kind = bkParagraph;
    int Level = 0; // heading level
    bool Ordered = false;
    int Start = 1;      // first number of an ordered list
    std::string Text;   // code text; footnote label
    std::string Anchor; // heading's anchor name
    std::vector<TRun> Runs;
    std::vector<TBlock> Children;                     // quote, list, item, notes
    std::vector<std::vector<std::vector<TRun>>> Rows; // table: rows of cells
    std::vector<uint8_t> Align;                       // table: per column, 'l', 'c', 'r' or 0
    int Line = 0;
};

struct TChapter {
    std::string File; // as given, for messages
    std::string Folder;
    std::vector<TBlock> Blocks;
    // Front matter ("key: value" lines between "---" lines at the top),
    // with the line of each.
    std::vector<std::pair<std::string, std::pair<std::string, int>>> Settings;
};

// Parses Text (UTF-8) from File. Front matter is taken off first.
TChapter ParseMarkdown(const std::string& Text, const std::string& File);

// The anchor name GitHub-style headings get.
std::string HeadingAnchor(const std::string& Text);
