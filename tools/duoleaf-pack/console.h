// console: the two things the program asks of its standard streams that
// differ between the systems.
#pragma once

// Makes standard output carry bytes unchanged ("extract -o -" writes a
// file there); the Windows runtime would otherwise turn LF into CR LF.
void SetStdoutBinary();

// True when standard error is a terminal, where a progress bar may be drawn.
bool StderrIsTerminal();
