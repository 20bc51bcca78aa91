// Runs pagorix-pack's commands in the test process, as from the build's
// tool folder, and keeps what they print.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tools/pagorix-pack/commands.h"
#include "tools/pagorix-pack/toolpaths.h"

struct TRun {
    int Code;
    std::string Out, Err;
};

inline TRun Pack(const std::vector<std::string>& Args) {
    SetToolFolder(EBOOK_BINARY_DIR "/tools/pagorix-pack");
    std::ostringstream Out, Err;
    const int Code = RunPagorixPack(Args, Out, Err);
    return {Code, Out.str(), Err.str()};
}
