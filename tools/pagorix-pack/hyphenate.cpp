// libhyphen behind a small interface.
#include "tools/pagorix-pack/hyphenate.h"

#include <hyphen.h>

#include <filesystem>

#include "base/ascii.h"
#include "tools/pagorix-pack/fonts.h"
#include "tools/pagorix-pack/toolpaths.h"

// A region file is tried before the plain language file, but one folder is searched completely
// before the next: hyph_en.dic beside the tool wins over hyph_en_US.dic in the system's folder.
// Language may use "-" or "_" as its separator. An empty result is what the constructor turns into
// an exception.
std::string HyphenationFile(const std::string& Language) {
    // "en-us" -> hyph_en_US.dic, then hyph_en.dic.
    std::string Lang = LowerCaseAscii(Language), Region;
    for (char& C : Lang)
        if (C == '-') C = '_';
    const size_t Cut = Lang.find('_');
    std::string Base = Lang.substr(0, Cut);
    if (Cut != std::string::npos) Region = UpperCaseAscii(Lang.substr(Cut + 1));
    std::vector<std::string> Names;
    if (!Region.empty()) Names.push_back("hyph_" + Base + "_" + Region + ".dic");
    Names.push_back("hyph_" + Base + ".dic");
    std::vector<std::filesystem::path> Folders;
    if (!ToolFolder().empty()) Folders.push_back(std::filesystem::path(ToolFolder()) / "hyphen");
    Folders.emplace_back("/usr/share/hyphen");
    for (const auto& D : Folders)
        for (const std::string& N : Names) {
            // With an error_code a missing or unreadable folder counts as "not found" instead of
            // throwing, so the search goes on.
            std::error_code E;
            if (std::filesystem::is_regular_file(D / N, E)) return (D / N).string();
        }
    return "";
}

THyphenator::THyphenator(const std::string& Language) : Path(HyphenationFile(Language)) {
    if (Path.empty())
        throw ETypesetError("no hyphenation patterns for the language \"" + Language +
                            "\" (install Debian's hyphen-* package for it)");
    Dict = hnj_hyphen_load(Path.c_str());
    if (!Dict) throw ETypesetError("cannot read the hyphenation patterns \"" + Path + "\"");
}

THyphenator::~THyphenator() {
    if (Dict) hnj_hyphen_free(static_cast<HyphenDict*>(Dict));
}

std::vector<size_t> THyphenator::Points(const std::string& Word) const {
    std::vector<size_t> Out;
    size_t Letters = 0;
    for (unsigned char C : Word) {
        // A single digit, apostrophe or hyphen rules out the whole word; bytes from 0x80 up pass
        // unexamined as parts of UTF-8 characters.
        if (C < 0x80 && !IsAsciiLetter(char(C))) return Out;
        // Continuation bytes (10xxxxxx) are not counted, so Letters is a number of characters, not
        // bytes.
        if ((C & 0xC0) != 0x80) ++Letters;
    }
    if (Letters < 5) return Out;
    std::string Lower = LowerCaseAscii(Word);
    // libhyphen requires the mark buffer to be five bytes longer than the word.
    std::vector<char> Marks(Lower.size() + 5, 0);
    char** Rep = nullptr;
    int* Pos = nullptr;
    int* Cut = nullptr;
    auto* D = static_cast<HyphenDict*>(Dict);
    if (hnj_hyphen_hyphenate2(D, Lower.c_str(), int(Lower.size()), Marks.data(), nullptr, &Rep,
                              &Pos, &Cut) != 0)
        return Out;
    if (Rep) {
        // Non-standard hyphenation (spelling changes) is left out.
        for (size_t I = 0; I < Lower.size(); ++I)
            free(Rep[I]);
        free(Rep);
        free(Pos);
        free(Cut);
        return Out;
    }
    // Marks are per byte; keep two letters before and three after.
    size_t Seen = 0;
    for (size_t I = 0; I + 1 < Lower.size(); ++I) {
        if ((static_cast<unsigned char>(Lower[I]) & 0xC0) != 0x80) ++Seen;
        const bool NextIsStart = (static_cast<unsigned char>(Lower[I + 1]) & 0xC0) != 0x80;
        // An odd mark allows a break. In "table" a mark after "ta" has Seen 2 and 3 letters left,
        // so offset 2 is returned; one letter later only 2 are left and the point is dropped.
        if ((Marks[I] & 1) && NextIsStart && Seen >= 2 && Letters - Seen >= 3) Out.push_back(I + 1);
    }
    return Out;
}
