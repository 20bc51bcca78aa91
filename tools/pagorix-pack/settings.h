// A book's settings: header texts, page geometry, fonts per element,
// colours, language and text mode. They come from the front matter of the
// first chapter and from command-line options (which win), by the same
// keys; every value is checked, and a bad one names its file and line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TFontSpec {
    std::string Family;
    int32_t Size = 11; // points
    bool Bold = false;
    bool Italic = false;
};

struct TBookSettings {
    std::string Title = "Untitled", Author, Publisher, Edition = "First edition";
    int32_t PageWidth = 380, PageHeight = 540;
    int32_t MarginTop = 38, MarginBottom = 46, MarginInner = 30, MarginOuter = 36;
    bool Spreads = true;         // two facing pages
    int32_t FirstSpreadPage = 1; // page 0 (the cover) alone
    std::string Cover, Background;
    bool SpineLine = true;
    uint32_t SpineColour = 0xB8B0A0; // 0x00RRGGBB
    uint32_t LinkColour = 0x1F4E9A;
    bool LinkUnderline = false;
    uint32_t Paper = 0xFFFFFF; // glyph key colour: the paper glyphs are blended for
    uint32_t Ink = 0x1A1A1A;
    uint8_t GlyphBlend = 255;
    std::string Language = "en-us";
    bool SystemText = false; // --text system
    bool Contents = true;
    std::string ContentsTitle = "Contents";
    bool DropCaps = true;
    int32_t Indent = 14; // first-line indent of paragraphs that follow one
    TFontSpec Body{"Liberation Serif", 11};
    TFontSpec Heading{"Liberation Sans", 18, true};
    int32_t H2Size = 13, H3Size = 11;
    TFontSpec Code{"Liberation Mono", 9};
    int32_t NoteSize = 9;
    // Where the settings came from, for messages.
    std::string Origin;
};

// Sets Key (lower case) to Value. Throws ETypesetError "Where: ..." for
// an unknown key or a bad value.
void ApplySetting(TBookSettings& S, const std::string& Key, const std::string& Value,
                  const std::string& Where);
// The keys, one per line with what they take (for --help).
std::string SettingsHelp();
