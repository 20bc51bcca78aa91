// Anchors: named places of the book, each with the page it is on. Links
// name them ("#name"), page items index them (anchor marks and page-number
// references). The list is process-wide and replaced by each book load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TFile;

struct TAnchor {
    std::string Name;
    int32_t Page = 0; // page index, from 0
};

extern std::vector<TAnchor> Anchors;

// The anchor at Index, or nullptr when Index is outside the list (a page
// item naming a missing anchor measures 0 and draws nothing).
const TAnchor* AnchorAt(int64_t Index);
// Index of the first anchor called Name, or -1.
int32_t FindAnchor(const std::string& Name);
// Replaces Anchors with the decompressed anchor block in Stream (an int32
// count, then each anchor's counted name and int32 page). Throws EBookError
// when the block is short or its count does not fit; Anchors is then empty.
void ReadAnchors(TFile& Stream);
