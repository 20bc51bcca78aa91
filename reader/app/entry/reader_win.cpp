// The reader program's entry: everything lives in RunReader; the command
// line is not read.
#include <windows.h>

#include "reader/app/ReaderClass_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return pagorix::RunReader();
}
