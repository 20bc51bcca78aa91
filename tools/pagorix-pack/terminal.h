// Whether standard error is a terminal (the progress bar shows only there).
#pragma once

bool ErrorIsTerminal();
