// console: what the program asks of its system that differs between the
// systems: its standard streams and where it lies.
#pragma once

#include <filesystem>

// Makes standard output carry bytes unchanged ("extract -o -" writes a
// file there); the Windows runtime would otherwise turn LF into CR LF.
void SetStdoutBinary();

// True when standard error is a terminal, where a progress bar may be drawn.
bool StderrIsTerminal();

// The folder of the running program, or an empty path when the system
// does not say.
std::filesystem::path ToolFolder();
