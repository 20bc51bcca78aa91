// Arbitrary bytes as an executable: parsing and rewriting either succeed
// or give EPeError; never a read outside the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/peimage/branding.h"
#include "tools/peimage/peimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    try {
        TPeImage Image(std::vector<uint8_t>(Data, Data + Size));
        Image.Resources().Set(TResId::Of(rtRcData), TResId::Of("PAGORIX"), {1, 2, 3});
        for (const TResource& R : Image.Resources().Items)
            if (R.Type == TResId::Of(rtVersion)) VersionStrings(R.Data);
        const std::vector<uint8_t> Out = Image.Write();
        TPeImage Again(Out);
    } catch (const EPeError&) {
    }
    return 0;
}
