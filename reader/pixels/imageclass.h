// The book's pictures: the process-wide list Images, filled once per book
// load from the image block, in block order; an image index is a position
// in it. Pictures are memory views and never change after decoding.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "reader/pixels/xif3.h"

class TFile;

class TImageItem {
  public:
    // Reads one image entry at Stream's position: Baseline (int32),
    // Overlap (uint8), then the picture (TXif::LoadFromStream). Leaves the
    // stream after the entry. Throws EBookError when the entry's fields are
    // cut short and EImageError when its picture cannot be decoded (see
    // TXif::LoadFromStream).
    explicit TImageItem(TFile& Stream);

    uint32_t ImageWidth() const { return Image->Width; }
    uint32_t ImageHeight() const { return Image->Height; }

    std::unique_ptr<TXif> Image;
    int32_t Baseline = 0;
    uint8_t Overlap = 0;
};

extern std::vector<std::unique_ptr<TImageItem>> Images;

// Reads one entry from Stream and appends it to Images. On an error
// (EBookError or EImageError) Images is left as it was.
void AddImage(TFile& Stream);
// Destroys every entry and empties Images.
void ClearImages();
// The entry at Index, or nullptr when Index is outside Images (a page item
// naming a missing picture measures 0 and draws nothing).
TImageItem* ImageAt(int64_t Index);
