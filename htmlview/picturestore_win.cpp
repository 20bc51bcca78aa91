// The picture store: WIC decoding (see picturestore_win.h).
#include "htmlview/picturestore_win.h"

#include <wincodec.h>
#include <windows.h>

#include <utility>

namespace {

// Releases a COM interface at scope end.
template <class T> struct ComPtr {
    // Owned: the destructor releases it once. Copying is deleted because a second holder would
    // release the same interface again.
    T* p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p) p->Release();
    }
    // Hands the raw slot to calls that create an interface. A holder is filled once only, since
    // writing over a held pointer would drop it without a release.
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// COM for this thread, once; the factory lives as long as the process.
IWICImagingFactory* Factory() {
    // The static runs its initialiser once, so a factory that could not be created stays null and
    // each later Decode returns -1 at its first check.
    static IWICImagingFactory* factory = [] {
        HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        (void)hr; // S_FALSE or a different mode already set: fine either way
        IWICImagingFactory* f = nullptr;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory, reinterpret_cast<void**>(&f))))
            f = nullptr;
        return f;
    }();
    return factory;
}

} // namespace

int THtPictureStore::Decode(const uint8_t* data, size_t size, int& width, int& height) {
    IWICImagingFactory* f = Factory();
    // The upper bound keeps the size within the DWORD that the stream takes below.
    if (!f || !data || size == 0 || size > 0x7FFFFFFF) return -1;
    ComPtr<IWICStream> stream;
    // The stream reads the caller's bytes in place, so data must stay valid until this call
    // returns.
    if (FAILED(f->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))))
        return -1;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(f->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                          &decoder)))
        return -1;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, &frame))) return -1;
    UINT w = 0, h = 0;
    // The size is checked before any pixel memory is taken, so a small file that declares a huge
    // picture costs no large allocation.
    if (FAILED(frame->GetSize(&w, &h)) || w == 0 || h == 0 || w > htMaxPictureSide ||
        h > htMaxPictureSide || static_cast<int64_t>(w) * h > htMaxPicturePixels)
        return -1;
    ComPtr<IWICFormatConverter> conv;
    if (FAILED(f->CreateFormatConverter(&conv)) ||
        FAILED(conv->Initialize(frame.p, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                nullptr, 0.0, WICBitmapPaletteTypeCustom)))
        return -1;
    // All pictures of a store together stay within a budget as well.
    if (pixels_ + static_cast<int64_t>(w) * h > kMaxStorePixels) return -1;
    THtGdiPicture pic;
    pic.Width = static_cast<int>(w);
    pic.Height = static_cast<int>(h);
    pic.Pixels.resize(static_cast<size_t>(w) * h);
    // A null rectangle copies the whole frame, in rows of w * 4 bytes without padding. BGRA bytes
    // read as a little-endian uint32_t give 0xAARRGGBB, which the alpha test below relies on.
    if (FAILED(conv->CopyPixels(nullptr, w * 4, static_cast<UINT>(pic.Pixels.size() * 4),
                                reinterpret_cast<BYTE*>(pic.Pixels.data()))))
        return -1;
    for (uint32_t px : pic.Pixels)
        if ((px >> 24) != 0xFF) {
            pic.Alpha = true;
            break;
        }
    // The outputs and the store change only from here on, so a failed decode leaves both as they
    // were.
    width = pic.Width;
    height = pic.Height;
    pixels_ += static_cast<int64_t>(w) * h;
    pictures_.push_back(std::move(pic));
    // The id is the index in pictures_, so ids count up from 0 and start again after Clear.
    return static_cast<int>(pictures_.size() - 1);
}

// The pointer leads into the vector: it holds only until the next Decode, which may move the
// pictures, or Clear.
const THtGdiPicture* THtPictureStore::Get(int id) const {
    if (id < 0 || static_cast<size_t>(id) >= pictures_.size()) return nullptr;
    return &pictures_[static_cast<size_t>(id)];
}
