// From set pages to the reader's book resource. In glyph mode every
// distinct glyph of each style (with its advance, which carries the
// kerning) becomes one anti-aliased picture, drawn by the reader as a
// blended glyph (kind 4) over the paper, its paper-coloured cells left out
// by the key; spaces are blank pictures of their set widths, so lines land
// exactly where they were set. In system mode text is the reader's own
// characters (kind 1) in the system font names metric-compatible with the
// fonts set here; raised marks stay pictures.
//
// Page numbers: the digits 0-9 are pictures drawn from the body font; a
// contents entry's number is the format's page-number reference to its
// anchor, after a space in a text style that selects its font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/bookwriter/bookwriter.h"
#include "tools/pagorix-pack/typeset.h"

struct TBookStats {
    size_t GlyphPictures = 0;
    size_t Pictures = 0;
    size_t Styles = 0;
};

// The book writer filled from Book. Fonts render the glyphs (glyph mode).
// Its streams are made on Threads threads at once (0: one per core).
// Throws ETypesetError (a character with no ANSI code in system mode).
TBookWriter WriteBook(const TSetBook& Book, TFontLibrary& Fonts, TBookStats* Stats = nullptr,
                      unsigned Threads = 0);

// The system's face name metric-compatible with a font family
// ("Liberation Serif" -> "Times New Roman"); other names stay.
std::string SystemFaceName(const std::string& Family);
// The Windows-1252 code of C, or 0 when it has none.
uint8_t AnsiCode(char32_t C);
