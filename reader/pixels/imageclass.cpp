// The picture list. An entry is read whole before it joins the list, so a
// failed entry leaves Images as it was.
#include "reader/pixels/imageclass.h"

#include "base/MyClasses.h"

std::vector<std::unique_ptr<TImageItem>> Images;

TImageItem::TImageItem(TFile& Stream) {
    TReader in(Stream, "image entry");
    Baseline = in.Int32("baseline");
    Overlap = in.UInt8("overlap");
    Image = std::make_unique<TXif>(0, 0, false);
    Image->LoadFromStream(Stream);
}

void AddImage(TFile& Stream) {
    Images.push_back(std::make_unique<TImageItem>(Stream));
}

void ClearImages() {
    Images.clear();
}

TImageItem* ImageAt(int64_t Index) {
    if (Index < 0 || uint64_t(Index) >= Images.size()) return nullptr;
    return Images[size_t(Index)].get();
}
