// FreeType faces and the font-name lookup.
#include "tools/pagorix-pack/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/ascii.h"
#include "tools/pagorix-pack/toolpaths.h"

namespace {

// Finds font files by family or file name, opens them with FreeType and measures and draws
// characters in whole pixels. TFontLibrary owns the FreeType library and keeps one TFace for each
// name, style and size asked for; each TFace owns its FreeType face, which is held as a plain
// pointer and cast back here. Loading a glyph overwrites the face's single glyph slot, so results
// are copied out at once and a face must not be used by two threads together. Faces have to go
// before the library.
FT_Face F(void* P) {
    return static_cast<FT_Face>(P);
}

struct TFamily {
    // Kept in lower case, because FindFile compares them with the lowered name.
    const char* Names[4];
    const char* Files[4]; // regular, bold, italic, bold italic
    const char* WindowsFiles[4];
};

const TFamily Families[] = {
    {{"liberation serif", "times new roman", "times", "serif"},
     {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
      "LiberationSerif-BoldItalic.ttf"},
     {"times.ttf", "timesbd.ttf", "timesi.ttf", "timesbi.ttf"}},
    {{"liberation sans", "arial", "helvetica", "sans"},
     {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
      "LiberationSans-BoldItalic.ttf"},
     {"arial.ttf", "arialbd.ttf", "ariali.ttf", "arialbi.ttf"}},
    {{"liberation mono", "courier new", "courier", "mono"},
     {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
      "LiberationMono-BoldItalic.ttf"},
     {"cour.ttf", "courbd.ttf", "couri.ttf", "courbi.ttf"}},
};

// The error_code form answers false for an unreachable path instead of throwing.
bool IsFile(const std::filesystem::path& P) {
    std::error_code E;
    return std::filesystem::is_regular_file(P, E);
}

} // namespace

int32_t PixelsForPoints(int32_t Points) {
    // At 96 pixels and 72 points to the inch, 12 points give 16 pixels and 10 give 13, the
    // fraction being cut. The 64-bit product cannot overflow.
    return int32_t((int64_t(Points) * 96) / 72);
}

TFace::~TFace() {
    if (Face) FT_Done_Face(F(Face));
}

bool TFace::HasGlyph(char32_t C) {
    // FreeType gives index 0 to a character the font does not have.
    return FT_Get_Char_Index(F(Face), FT_ULong(C)) != 0;
}

int32_t TFace::Advance(char32_t C) {
    const auto It = AdvanceCache.find(C);
    if (It != AdvanceCache.end()) return It->second;
    int32_t A = 0;
    const FT_UInt G = FT_Get_Char_Index(F(Face), FT_ULong(C));
    if (FT_Load_Glyph(F(Face), G, FT_LOAD_DEFAULT) == 0)
        A = int32_t((F(Face)->glyph->advance.x + 32) >> 6);
    AdvanceCache[C] = A;
    return A;
}

int32_t TFace::Kern(char32_t A, char32_t B) {
    if (!FT_HAS_KERNING(F(Face))) return 0;
    FT_Vector K{};
    if (FT_Get_Kerning(F(Face), FT_Get_Char_Index(F(Face), FT_ULong(A)),
                       FT_Get_Char_Index(F(Face), FT_ULong(B)), FT_KERNING_DEFAULT, &K) != 0)
        return 0;
    // Division cuts towards zero, so half a pixel is added with the sign of the value: -40 gives
    // -72 / 64 = -1, and -20 gives 0.
    return int32_t((K.x + (K.x < 0 ? -32 : 32)) / 64);
}

TGlyphBitmap TFace::Render(char32_t C) {
    TGlyphBitmap Out;
    const FT_UInt G = FT_Get_Char_Index(F(Face), FT_ULong(C));
    // On failure the bitmap goes back unfilled, with no exception, so callers see an empty
    // picture.
    if (FT_Load_Glyph(F(Face), G, FT_LOAD_DEFAULT) != 0) return Out;
    if (FT_Render_Glyph(F(Face)->glyph, FT_RENDER_MODE_NORMAL) != 0) return Out;
    const FT_Bitmap& B = F(Face)->glyph->bitmap;
    Out.Width = int32_t(B.width);
    Out.Height = int32_t(B.rows);
    Out.Left = F(Face)->glyph->bitmap_left;
    Out.Top = F(Face)->glyph->bitmap_top;
    Out.Coverage.resize(size_t(Out.Width) * size_t(Out.Height));
    for (int32_t Y = 0; Y < Out.Height; ++Y)
        for (int32_t X = 0; X < Out.Width; ++X) {
            // Rows lie pitch bytes apart, which can differ from Width, so the row start is
            // computed in signed arithmetic.
            const uint8_t* Row = B.buffer + ptrdiff_t(Y) * B.pitch;
            uint8_t V = 0;
            if (B.pixel_mode == FT_PIXEL_MODE_GRAY)
                V = Row[X];
            else if (B.pixel_mode == FT_PIXEL_MODE_MONO)
                V = (Row[X / 8] >> (7 - X % 8)) & 1 ? 255 : 0;
            Out.Coverage[size_t(Y) * size_t(Out.Width) + size_t(X)] = V;
        }
    return Out;
}

TFontLibrary::TFontLibrary() {
    FT_Library L = nullptr;
    if (FT_Init_FreeType(&L) != 0) throw ETypesetError("cannot start the font library");
    Library = L;
    const std::string& Tool = ToolFolder();
    // The folder beside the tool comes first, and FindFile takes the first match, so fonts there
    // win over the system's.
    if (!Tool.empty()) Folders.push_back((std::filesystem::path(Tool) / "fonts").string());
    for (const char* D :
         {"/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/liberation2",
          "/usr/local/share/fonts", "C:/Windows/Fonts"})
        Folders.emplace_back(D);
}

TFontLibrary::~TFontLibrary() {
    // FT_Done_FreeType also destroys faces still open, and a TFace freed later would release its
    // face twice.
    Faces.clear();
    if (Library) FT_Done_FreeType(static_cast<FT_Library>(Library));
}

std::string TFontLibrary::FindFile(const std::string& Name, bool Bold, bool Italic) const {
    // Index into the file arrays: 0 regular, 1 bold, 2 italic, 3 both.
    const int Variant = (Bold ? 1 : 0) + (Italic ? 2 : 0);
    const std::string Lower = LowerCaseAscii(Name);
    const auto Ext = std::filesystem::path(Lower).extension();
    // A name with a font extension is a file, so Bold and Italic have no effect. It is tried in
    // each folder and then as given, with its letter case kept.
    if (Ext == ".ttf" || Ext == ".otf" || Ext == ".ttc") {
        for (const std::string& D : Folders) {
            const auto P = std::filesystem::path(Name).is_absolute()
                               ? std::filesystem::path(Name)
                               : std::filesystem::path(D) / Name;
            if (IsFile(P)) return P.string();
        }
        return IsFile(Name) ? Name : "";
    }
    for (const TFamily& Fam : Families) {
        if (std::find(std::begin(Fam.Names), std::end(Fam.Names), Lower) == std::end(Fam.Names))
            continue;
        // Folder order outranks file choice: a Windows file in an earlier folder wins over a
        // Liberation file in a later one.
        for (const std::string& D : Folders) {
            const auto P = std::filesystem::path(D) / Fam.Files[Variant];
            if (IsFile(P)) return P.string();
            const auto W = std::filesystem::path(D) / Fam.WindowsFiles[Variant];
            if (IsFile(W)) return W.string();
        }
    }
    return "";
}

TFace& TFontLibrary::Face(const std::string& Name, bool Bold, bool Italic, int32_t Pixels) {
    // Arial bold at 16 pixels gives "arial/b/16", and italic "arial/i/16".
    const std::string Key =
        LowerCaseAscii(Name) + (Bold ? "/b" : "/") + (Italic ? "i/" : "/") + std::to_string(Pixels);
    auto& Slot = Faces[Key];
    if (Slot) return *Slot;
    const std::string File = FindFile(Name, Bold, Italic);
    if (File.empty()) {
        // The lookup above has already made an empty entry, which is taken out again before
        // throwing.
        Faces.erase(Key);
        throw ETypesetError("unknown font \"" + Name + "\"");
    }
    FT_Face Face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(Library), File.c_str(), 0, &Face) != 0) {
        Faces.erase(Key);
        throw ETypesetError("cannot read the font file \"" + File + "\"");
    }
    std::unique_ptr<TFace> T(new TFace);
    // From here T owns the face, so it is released if a later step throws.
    T->Face = Face;
    T->FilePath = File;
    T->Pixels = std::max<int32_t>(Pixels, 1);
    FT_Set_Pixel_Sizes(Face, 0, FT_UInt(T->Pixels));
    const FT_Size_Metrics& M = Face->size->metrics;
    // Adding 63 rounds up, so no part of a glyph's height is cut. FreeType's descender is negative
    // below the baseline, and DescentPx is stored positive.
    T->AscentPx = int32_t((M.ascender + 63) >> 6);
    T->DescentPx = int32_t((-M.descender + 63) >> 6);
    if (FT_IS_SCALABLE(Face) && Face->units_per_EM) {
        // GDI's line box for TrueType comes from the OS/2 Windows metrics.
        if (auto* Os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2))) {
            // Font units become pixels: with 2048 units per em at 16 pixels, an ascent of 1825
            // gives 14. A font without this table keeps the values above.
            const double Scale = double(T->Pixels) / Face->units_per_EM;
            T->AscentPx = int32_t(std::lround(Os2->usWinAscent * Scale));
            T->DescentPx = int32_t(std::lround(Os2->usWinDescent * Scale));
        }
        const double Scale = double(T->Pixels) / Face->units_per_EM;
        // The position is negative below the baseline, so the sign is turned. Both values are at
        // least 1, which keeps the line visible at small sizes.
        T->UnderlinePos = std::max(1, int32_t(std::lround(-Face->underline_position * Scale)));
        T->UnderlineThick = std::max(1, int32_t(std::lround(Face->underline_thickness * Scale)));
    }
    Slot = std::move(T);
    return *Slot;
}
