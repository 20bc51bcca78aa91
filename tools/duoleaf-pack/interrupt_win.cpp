// interrupt over the Win32 console's control handler (see interrupt.h).
#include <windows.h>

#include <atomic>

#include "tools/duoleaf-pack/interrupt.h"

namespace {

std::atomic<bool> g_armed{false};
std::atomic<bool> g_requested{false};

// Closing the console leaves about five seconds before the system ends the
// process; the writer reaches its next write long before.
const DWORD kCleanupWaitMs = 4000;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    g_requested = true;
    // The writer ends the process once its file is gone; should it not get
    // there in time, the default handler ends it and the next run replaces
    // the file.
    if (g_armed) Sleep(kCleanupWaitMs);
    return FALSE;
}

} // namespace

void HandleInterrupts() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void SetInterruptCleanup(const std::string& path) {
    g_armed = !path.empty();
}

bool InterruptRequested() {
    return g_requested;
}

void EndIfInterrupted() {
    if (g_requested) ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}
