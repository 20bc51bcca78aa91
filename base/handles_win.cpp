// Owners for Win32 handles: header-only (see handles_win.h); this file
// keeps the header compiled on its own in every win32 build.
#include "base/handles_win.h"
