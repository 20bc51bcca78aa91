// Image blocks over arbitrary bytes: entries are read one after another
// until one fails; a failure must be an error, never a fault, and the
// pictures read so far must be whole.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "base/MyClasses.h"
#include "reader/pixels/imageclass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > (1u << 20)) return 0;
    TPtrFile stream(Data, int32_t(Size));
    ClearImages();
    try {
        while (stream.GetPosition() < int32_t(Size))
            AddImage(stream);
    } catch (const std::runtime_error&) {
    }
    // Touch every cell: the sanitizers see any cell left uninitialised or
    // any picture whose size does not match its memory.
    static volatile uint32_t sink;
    for (auto& image : Images) {
        const uint64_t cells = uint64_t(image->ImageWidth()) * image->ImageHeight();
        for (uint64_t i = 0; i < cells; ++i)
            sink = sink + image->Image->Bits[i];
    }
    ClearImages();
    return 0;
}
