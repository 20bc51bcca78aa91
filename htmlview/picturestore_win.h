// The picture store of the GDI hosts: pictures decoded with the Windows
// Imaging Component into 32-bit pixels, kept under ids.
//
// Several hosts share one store, so that a printer host draws the pictures
// the screen host decoded. Every picture is checked against the size caps
// of host.h, and all of a store's pictures together stay within a budget of
// their own. The store's generation changes whenever an id may come to
// stand for other pixels (the store cleared), which a recording host reads
// through its host's target state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "htmlview/host.h"

struct THtGdiPicture {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels; // top-down, 0xAARRGGBB, not premultiplied
    bool Alpha = false;           // some pixel is not opaque
};

class THtPictureStore {
  public:
    // Decodes a BMP, GIF, JPEG or PNG file held in memory (its first
    // frame). Returns the new id and the size, or -1 on failure or past the
    // size caps.
    int Decode(const uint8_t* data, size_t size, int& width, int& height);
    // The picture of an id; null for none.
    const THtGdiPicture* Get(int id) const;
    void Clear() {
        pictures_.clear();
        pixels_ = 0;
        ++generation_;
    }
    uint64_t Generation() const { return generation_; }

  private:
    static constexpr int64_t kMaxStorePixels = 64ll * 1024 * 1024;
    std::vector<THtGdiPicture> pictures_;
    int64_t pixels_ = 0;
    uint64_t generation_ = 0;
};
