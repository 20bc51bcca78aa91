// interrupt: removing the file being written when the program is stopped
// from outside (Ctrl+C, a closed console, a signal), so that an interrupted
// build leaves no temporary file behind.
//
// At most one file is being written at a time. Natively the signal handler
// removes it itself and then ends the process with the same signal. On
// Windows the console handler runs on a thread of its own while the file
// is still open and cannot be removed, so the handler only raises a flag
// and waits: the writer sees the flag at its next write, unwinds (which
// removes the file), and the program ends with the console's Ctrl+C status.
#pragma once

#include <string>

// Installs the handlers: SIGINT, SIGTERM, SIGHUP and SIGQUIT natively (a
// signal that was ignored when the program started stays ignored, as
// under nohup), and SIGXFSZ is ignored so that a write past the file-size
// limit fails with EFBIG instead of killing the process; on Windows a
// console handler for Ctrl+C, Ctrl+Break and closing the console. Only the
// program calls this; the tests run the commands without it.
void HandleInterrupts();

// Names the file to remove when an interrupt arrives; "" names none.
void SetInterruptCleanup(const std::string& path);

// True once an interrupt arrived that the program has yet to act on
// (only on Windows; natively the handler has already ended the process).
bool InterruptRequested();

// Ends the process as the interrupt would have, when one arrived: called
// by the program once the file is removed. Returns when none arrived.
void EndIfInterrupted();
