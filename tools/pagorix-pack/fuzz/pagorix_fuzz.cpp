// Arbitrary Markdown through typesetting and writing: a book or a clean
// ETypesetError, never a crash or a read outside the data. Pictures are a
// small fixed one (no files are read); fonts and hyphenation are the real
// ones.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/pagorix-pack/bookout.h"
#include "tools/pagorix-pack/hyphenate.h"
#include "tools/pagorix-pack/typeset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TFontLibrary Fonts;
    static TLibraryFonts Provider(Fonts);
    static THyphenator Hyphens("en-us");
    try {
        TTypesetInput In;
        In.Chapters.push_back(
            ParseMarkdown(std::string(reinterpret_cast<const char*>(Data), Size), "fuzz.md"));
        for (const auto& [Key, V] : In.Chapters[0].Settings)
            if (Key != "cover" && Key != "background" && Key.find("font") == std::string::npos)
                ApplySetting(In.Settings, Key, V.first, "fuzz.md");
        In.Fonts = &Provider;
        In.Hyphens = &Hyphens;
        In.Pictures = [](const std::string&) {
            TPicture P;
            P.Width = 40;
            P.Height = 30;
            P.Cells.assign(1200, 0x336699);
            return P;
        };
        const TSetBook Book = Typeset(In);
        WriteBook(Book, Fonts).Build();
    } catch (const ETypesetError&) {
    } catch (const EBookWriteError&) {
    }
    return 0;
}
