// Natively there is no GDI: a new surface writes its text with the
// deterministic device.
#include "reader/imaging/surfaces.h"

std::unique_ptr<TTextDevice> NewTextDevice(TSurface& Surface) {
    return std::make_unique<TFixedText>(Surface);
}
