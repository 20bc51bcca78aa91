// ReaderClass, printing and boxes without the window: the print dialog's
// page numbers and the build date.
#include "reader/app/ReaderClass.h"

namespace pagorix {

std::uint16_t DialogPage(std::int32_t Page) {
    if (Page < 0) return 0;
    if (Page > 0xFFFF) return 0xFFFF;
    return std::uint16_t(Page);
}

std::string BuildDate() {
    return "08/10/2001, 11:53:46 AM";
}

} // namespace pagorix
