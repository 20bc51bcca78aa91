// Styles and fonts: the process-wide list Styles that page items index.
//
// The list starts with five built-in entries; a book's style block appends
// its own behind them through RegisterStyle, a find-or-add. The comparison
// is deliberately loose (fonts compare by the byte sum of their names, kinds
// other than 1 ignore the font), and stored books rely on exactly that: the
// block repeats the built-ins first and then only styles that differ from
// every earlier one, so each record lands at its position in the block.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TFile;

// Style kinds.
constexpr uint8_t skControl = 0; // control code, marker, anchor reference
constexpr uint8_t skChar = 1;    // a character in the style's font
constexpr uint8_t skPicture = 2; // a picture
constexpr uint8_t skGlyph = 4;   // a glyph picture, drawn blended

// Indices of the built-in styles.
constexpr int32_t siControl = 0;
constexpr int32_t siPicture = 1;
constexpr int32_t siGlyph = 2;
constexpr int32_t siAnchorMark = 3;
constexpr int32_t siAnchorPage = 4;
constexpr int32_t BuiltInStyleCount = 5;

// StyleBits.
constexpr uint8_t fbBold = 1;
constexpr uint8_t fbItalic = 2;
constexpr uint8_t fbUnderline = 4;
constexpr uint8_t fbStrikeOut = 8;

class TStyleFont {
  public:
    std::string Name;      // face name
    uint8_t StyleBits = 0; // fb* bits; others have no effect
    int32_t Size = 0;      // points
    int32_t Colour = 0;    // text colour, 0x00BBGGRR
    int32_t NameSum = 0;   // sum of the bytes of Name
};

class TStyle {
  public:
    uint8_t Kind = skControl;
    TStyleFont Font;      // used by kind 1
    std::string LinkText; // "" none; "#name" an anchor; else opened by the system
};

// The style list, in registration order; owns its entries. Holds the five
// built-in styles from program start on.
extern std::vector<std::unique_ptr<TStyle>> Styles;

// Rebuilds the list as just the five built-in styles (kinds 0, 2, 4, 0, 0;
// empty fonts and link texts).
void InitStyles();
// The style at Index, or nullptr when Index is outside the list.
TStyle* StyleAt(int64_t Index);
// Kind of the style at Index; 0 (nothing to measure or draw) when Index is
// outside the list.
uint8_t StyleKind(int64_t Index);
// Sets Name and recomputes NameSum from its bytes (as unsigned values).
void SetFontName(TStyleFont& Font, const std::string& Name);
// Reads one style record (font name, StyleBits, Size, Colour, NameSum taken
// as stored, Kind, LinkText) into Style. Throws EBookError when the record
// does not fit in the stream; Style is then unspecified.
void ReadStyle(TStyle& Style, TFile& Stream);
// Equal NameSum, StyleBits, Size and Colour; names are not compared.
bool SameFont(const TStyleFont& A, const TStyleFont& B);
// Link texts differ: false. Same kind other than 1: true. Otherwise
// SameFont of the fonts.
bool SameStyle(const TStyle& A, const TStyle& B);
// Lowest index i with SameStyle(Styles[i], S), or -1.
int32_t FindStyle(const TStyle& S);
// Appends a copy of S (its font name set with SetFontName, so the copy's
// NameSum is recomputed) and returns its index.
int32_t AddStyle(const TStyle& S);
// FindStyle, else AddStyle; the index either way.
int32_t RegisterStyle(const TStyle& S);
// Cuts the list back to its five built-in entries.
void ResetStyles();
