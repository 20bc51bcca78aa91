// console on POSIX systems (see console.h).
#include "tools/duoleaf-pack/console.h"

#include <unistd.h>

void SetStdoutBinary() {} // bytes pass unchanged already

bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}
