/*
 * Checks descriptor 2 through the Windows runtime, where nonzero means a character device.
 */
#include "tools/pagorix-pack/terminal.h"

#include <io.h>

bool ErrorIsTerminal() {
    return _isatty(2) != 0;
}
