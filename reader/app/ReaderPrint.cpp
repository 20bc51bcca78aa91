// ReaderClass, printing and boxes without the window: the print dialog's
// page numbers, the printer's enlargement and the build date.
#include "reader/app/ReaderClass.h"

namespace pagorix {

std::uint16_t DialogPage(std::int32_t Page) {
    if (Page < 0) return 0;
    if (Page > 0xFFFF) return 0xFFFF;
    return std::uint16_t(Page);
}

std::uint32_t PrintScale(std::int32_t DotsPerInch) {
    return DotsPerInch < 2 * 96 ? 1 : std::uint32_t(DotsPerInch / 96);
}

std::string BuildDate() {
    return "08/10/2001, 11:53:46 AM";
}

} // namespace pagorix
