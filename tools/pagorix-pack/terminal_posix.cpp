/*
 * Asks isatty about descriptor 2, standard error; 1 means a terminal.
 */
#include "tools/pagorix-pack/terminal.h"

#include <unistd.h>

bool ErrorIsTerminal() {
    return isatty(2) == 1;
}
