// Anchors: the list and its block reader.
#include "reader/book/anchorz.h"

#include "base/MyClasses.h"

std::vector<TAnchor> Anchors;

const TAnchor* AnchorAt(int64_t Index) {
    if (Index < 0 || Index >= int64_t(Anchors.size())) return nullptr;
    return &Anchors[size_t(Index)];
}

int32_t FindAnchor(const std::string& Name) {
    for (size_t I = 0; I < Anchors.size(); ++I)
        if (Anchors[I].Name == Name) return int32_t(I);
    return -1;
}

void ReadAnchors(TFile& Stream) {
    Anchors.clear();
    TReader R(Stream, "anchor block");
    try {
        // An anchor takes at least its name's length and its page: 8 bytes.
        const int32_t N = R.Count("anchor count", 8);
        Anchors.resize(size_t(N));
        for (TAnchor& A : Anchors) {
            A.Name = R.CountedString("anchor name");
            A.Page = R.Int32("anchor page");
        }
    } catch (...) {
        Anchors.clear();
        throw;
    }
}
