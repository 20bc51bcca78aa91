// The message pump of the window tests: what a modal loop would do with
// the messages that wait in the calling thread's queue, done now, so that
// posted messages, paints and timers that are due reach their windows
// before a test looks.
#pragma once

#include <windows.h>

// Translates and dispatches every message waiting in this thread's queue,
// including those that handlers post meanwhile, and returns. A WM_QUIT met
// on the way is taken off the queue and not dispatched; the result says
// whether there was one.
inline bool PumpMessages() {
    bool quit = false;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            quit = true;
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return quit;
}
