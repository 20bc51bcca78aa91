// Setting keys and their checks.
#include "tools/pagorix-pack/settings.h"

#include <functional>
#include <map>

#include "base/ascii.h"
#include "base/strtoint.h"
#include "tools/pagorix-pack/fonts.h"

namespace {

// Turns a setting's name and text into a checked field of TBookSettings. The table in Keys pairs
// each key with a help text and a setter; ApplySetting runs the setter and SettingsHelp lists the
// same table, so a new key needs just one entry there. Setters check values with Int, Bool, Colour
// and Text, which report through Bad, and ApplySetting adds the place and the key to the message.
// Some setters, such as those for cover and language, store the text unchecked.
struct TKey {
    const char* Help;
    std::function<void(TBookSettings&, const std::string&)> Set;
};

// Being noreturn, it lets Bool end in a call to it without a return value.
[[noreturn]] void Bad(const std::string& What) {
    throw ETypesetError(What);
}

// Both limits are allowed values.
int32_t Int(const std::string& V, int32_t Lo, int32_t Hi) {
    const auto N = ParseInt32Trimmed(V);
    // N is tested first, because *N may be read only when there is a number. Text with a '$' in it
    // is refused even where the parser gives a number for it.
    if (!N || V.find('$') != std::string::npos || *N < Lo || *N > Hi)
        Bad("\"" + V + "\" is not a whole number from " + std::to_string(Lo) + " to " +
            std::to_string(Hi));
    return *N;
}

// Letter case does not matter; other text, the empty string included, is an error, not a no.
bool Bool(const std::string& V) {
    const std::string L = LowerCaseAscii(V);
    if (L == "yes" || L == "true" || L == "on" || L == "1") return true;
    if (L == "no" || L == "false" || L == "off" || L == "0") return false;
    Bad("\"" + V + "\" is not yes or no");
}

uint32_t Colour(const std::string& V) {
    std::string H = V;
    // The '#' is optional and only one is removed. The length is checked after that, so "#12345"
    // fails with five digits.
    if (!H.empty() && H[0] == '#') H.erase(0, 1);
    if (H.size() != 6) Bad("\"" + V + "\" is not a colour (#RRGGBB)");
    uint32_t C = 0;
    for (char Ch : H) {
        const char L = LowerAscii(Ch);
        int D = -1;
        if (L >= '0' && L <= '9') D = L - '0';
        if (L >= 'a' && L <= 'f') D = L - 'a' + 10;
        if (D < 0) Bad("\"" + V + "\" is not a colour (#RRGGBB)");
        // Each digit moves the earlier ones up four bits, so the first pair ends as red: "#1A2b3C"
        // gives 0x1A2B3C.
        C = C << 4 | uint32_t(D);
    }
    return C;
}

std::string Text(const std::string& V) {
    // Counts bytes, not characters: 128 letters of two UTF-8 bytes each make 256 and are refused.
    if (V.size() > 255) Bad("the text is longer than 255 bytes");
    return V;
}

const std::map<std::string, TKey>& Keys() {
    // Built on the first call and shared after that. Keys must be written in lower case, since
    // ApplySetting lowers the name before looking it up and would not find others. For glyph-blend
    // the range check comes before the cast to uint8_t, so 256 is refused and does not wrap to 0.
    static const std::map<std::string, TKey> K = {
        {"title", {"text", [](TBookSettings& S, const std::string& V) { S.Title = Text(V); }}},
        {"author", {"text", [](TBookSettings& S, const std::string& V) { S.Author = Text(V); }}},
        {"publisher", {"text", [](TBookSettings& S, const std::string& V) { S.Publisher = Text(V); }}},
        {"edition", {"text", [](TBookSettings& S, const std::string& V) { S.Edition = Text(V); }}},
        {"page-width", {"pixels", [](TBookSettings& S, const std::string& V) { S.PageWidth = Int(V, 120, 4000); }}},
        {"page-height", {"pixels", [](TBookSettings& S, const std::string& V) { S.PageHeight = Int(V, 120, 4000); }}},
        {"margin-top", {"pixels", [](TBookSettings& S, const std::string& V) { S.MarginTop = Int(V, 0, 1000); }}},
        {"margin-bottom", {"pixels", [](TBookSettings& S, const std::string& V) { S.MarginBottom = Int(V, 0, 1000); }}},
        {"margin-inner", {"pixels", [](TBookSettings& S, const std::string& V) { S.MarginInner = Int(V, 0, 1000); }}},
        {"margin-outer", {"pixels", [](TBookSettings& S, const std::string& V) { S.MarginOuter = Int(V, 0, 1000); }}},
        {"spreads", {"yes|no", [](TBookSettings& S, const std::string& V) { S.Spreads = Bool(V); }}},
        {"first-spread-page", {"page index", [](TBookSettings& S, const std::string& V) { S.FirstSpreadPage = Int(V, 0, 1000000); }}},
        {"cover", {"picture file", [](TBookSettings& S, const std::string& V) { S.Cover = V; }}},
        {"background", {"picture file", [](TBookSettings& S, const std::string& V) { S.Background = V; }}},
        {"spine-line", {"yes|no", [](TBookSettings& S, const std::string& V) { S.SpineLine = Bool(V); }}},
        {"spine-colour", {"#RRGGBB", [](TBookSettings& S, const std::string& V) { S.SpineColour = Colour(V); }}},
        {"link-colour", {"#RRGGBB", [](TBookSettings& S, const std::string& V) { S.LinkColour = Colour(V); }}},
        {"link-underline", {"yes|no", [](TBookSettings& S, const std::string& V) { S.LinkUnderline = Bool(V); }}},
        {"paper-colour", {"#RRGGBB (the glyph key colour)", [](TBookSettings& S, const std::string& V) { S.Paper = Colour(V); }}},
        {"ink-colour", {"#RRGGBB", [](TBookSettings& S, const std::string& V) { S.Ink = Colour(V); }}},
        {"glyph-blend", {"1-255 (255 opaque)", [](TBookSettings& S, const std::string& V) { S.GlyphBlend = uint8_t(Int(V, 1, 255)); }}},
        {"language", {"en-us, de, ... (hyphenation)", [](TBookSettings& S, const std::string& V) { S.Language = V; }}},
        {"text", {"glyphs|system", [](TBookSettings& S, const std::string& V) {
             const std::string L = LowerCaseAscii(V);
             // Checked before the field is set, so a wrong word leaves SystemText as it was. The
             // message quotes the value as written, not the lowered copy.
             if (L != "glyphs" && L != "system") Bad("\"" + V + "\" is not glyphs or system");
             S.SystemText = L == "system";
         }}},
        {"contents", {"yes|no", [](TBookSettings& S, const std::string& V) { S.Contents = Bool(V); }}},
        {"contents-title", {"text", [](TBookSettings& S, const std::string& V) { S.ContentsTitle = V; }}},
        {"drop-caps", {"yes|no", [](TBookSettings& S, const std::string& V) { S.DropCaps = Bool(V); }}},
        {"indent", {"pixels", [](TBookSettings& S, const std::string& V) { S.Indent = Int(V, 0, 200); }}},
        {"body-font", {"font name or file", [](TBookSettings& S, const std::string& V) { S.Body.Family = V; }}},
        {"body-size", {"points", [](TBookSettings& S, const std::string& V) { S.Body.Size = Int(V, 5, 72); }}},
        {"heading-font", {"font name or file", [](TBookSettings& S, const std::string& V) { S.Heading.Family = V; }}},
        {"h1-size", {"points", [](TBookSettings& S, const std::string& V) { S.Heading.Size = Int(V, 5, 96); }}},
        {"h2-size", {"points", [](TBookSettings& S, const std::string& V) { S.H2Size = Int(V, 5, 96); }}},
        {"h3-size", {"points", [](TBookSettings& S, const std::string& V) { S.H3Size = Int(V, 5, 96); }}},
        {"code-font", {"font name or file", [](TBookSettings& S, const std::string& V) { S.Code.Family = V; }}},
        {"code-size", {"points", [](TBookSettings& S, const std::string& V) { S.Code.Size = Int(V, 5, 72); }}},
        {"note-size", {"points", [](TBookSettings& S, const std::string& V) { S.NoteSize = Int(V, 5, 72); }}},
    };
    return K;
}

} // namespace

// Changes S in place, one field a call, so when a key comes twice the later value stands. A
// refused value leaves its field unchanged, because the setters check before they assign.
void ApplySetting(TBookSettings& S, const std::string& Key, const std::string& Value,
                  const std::string& Where) {
    const auto It = Keys().find(LowerCaseAscii(Key));
    if (It == Keys().end()) throw ETypesetError(Where + ": unknown setting \"" + Key + "\"");
    try {
        It->second.Set(S, Value);
    } catch (const ETypesetError& E) {
        // With Where "a.md:3" and the value x for indent, the message reads: a.md:3: indent: "x"
        // is not a whole number from 0 to 200.
        throw ETypesetError(Where + ": " + Key + ": " + E.what());
    }
}

std::string SettingsHelp() {
    std::string H;
    // The map is sorted, so the list is alphabetical. Keys are padded to 20 columns: title gets 15
    // spaces, and a key of 20 or more letters would still get one, which keeps it apart from its
    // help.
    for (const auto& [Key, K] : Keys())
        H += "  " + Key + std::string(Key.size() < 20 ? 20 - Key.size() : 1, ' ') + K.Help + "\n";
    return H;
}
