// Styles: the list, its find-or-add registration and the style record.
#include "reader/book/bookstyle.h"

#include "base/MyClasses.h"

namespace {

// The order must match the si* constants, since items refer to styles by position: siPicture is 1,
// siGlyph is 2.
std::vector<std::unique_ptr<TStyle>> BuiltIns() {
    std::vector<std::unique_ptr<TStyle>> List;
    for (uint8_t Kind : {skControl, skPicture, skGlyph, skControl, skControl}) {
        auto S = std::make_unique<TStyle>();
        S->Kind = Kind;
        List.push_back(std::move(S));
    }
    return List;
}

} // namespace

std::vector<std::unique_ptr<TStyle>> Styles = BuiltIns();

void InitStyles() {
    Styles = BuiltIns();
}

// The entry belongs to Styles. It stays put when the list grows, but InitStyles destroys it, as
// does ResetStyles from index 5 on.
TStyle* StyleAt(int64_t Index) {
    if (Index < 0 || Index >= int64_t(Styles.size())) return nullptr;
    return Styles[size_t(Index)].get();
}

uint8_t StyleKind(int64_t Index) {
    const TStyle* S = StyleAt(Index);
    return S ? S->Kind : skControl;
}

void SetFontName(TStyleFont& Font, const std::string& Name) {
    Font.Name = Name;
    uint32_t Sum = 0;
    // Unsigned bytes keep characters above 127 from subtracting. "AB" gives 65 + 66 = 131, and so
    // does "BA".
    for (unsigned char C : Name)
        Sum += C;
    Font.NameSum = int32_t(Sum);
}

// The read order is the stored layout; with both strings empty a record takes 4 + 1 + 4 + 4 + 4 +
// 1 + 4 = 22 bytes, the loader's MinStyleRecord.
void ReadStyle(TStyle& Style, TFile& Stream) {
    TReader R(Stream, "style record");
    Style.Font.Name = R.CountedString("font name");
    Style.Font.StyleBits = R.UInt8("font style bits");
    Style.Font.Size = R.Int32("font size");
    Style.Font.Colour = R.Int32("font colour");
    Style.Font.NameSum = R.Int32("font name sum");
    Style.Kind = R.UInt8("style kind");
    Style.LinkText = R.CountedString("link text");
}

bool SameFont(const TStyleFont& A, const TStyleFont& B) {
    return A.NameSum == B.NameSum && A.StyleBits == B.StyleBits && A.Size == B.Size &&
           A.Colour == B.Colour;
}

bool SameStyle(const TStyle& A, const TStyle& B) {
    if (A.LinkText != B.LinkText) return false;
    if (A.Kind == B.Kind && A.Kind != skChar) return true;
    // Differing kinds get here too, so a picture style with a blank font and no link matches
    // built-in 0, a control style.
    return SameFont(A.Font, B.Font);
}

int32_t FindStyle(const TStyle& S) {
    for (size_t I = 0; I < Styles.size(); ++I)
        if (SameStyle(*Styles[I], S)) return int32_t(I);
    return -1;
}

int32_t AddStyle(const TStyle& S) {
    // The list needs its own copy because ReadStyles reuses one scratch record.
    auto Copy = std::make_unique<TStyle>();
    SetFontName(Copy->Font, S.Font.Name);
    Copy->Font.StyleBits = S.Font.StyleBits;
    Copy->Font.Size = S.Font.Size;
    Copy->Font.Colour = S.Font.Colour;
    Copy->Kind = S.Kind;
    Copy->LinkText = S.LinkText;
    Styles.push_back(std::move(Copy));
    return int32_t(Styles.size() - 1);
}

int32_t RegisterStyle(const TStyle& S) {
    const int32_t I = FindStyle(S);
    return I >= 0 ? I : AddStyle(S);
}

void ResetStyles() {
    // Growing a short list with resize would add null pointers, which FindStyle dereferences, so
    // it is rebuilt instead.
    if (Styles.size() < size_t(BuiltInStyleCount)) {
        InitStyles();
        return;
    }
    Styles.resize(size_t(BuiltInStyleCount));
}
