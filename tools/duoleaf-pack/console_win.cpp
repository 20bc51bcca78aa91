// console under the Windows runtime (see console.h).
#include "tools/duoleaf-pack/console.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

void SetStdoutBinary() {
    _setmode(_fileno(stdout), _O_BINARY);
}

bool StderrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}
