// Runs pagorix-pack's commands in the test process, as from the build's
// tool folder, and keeps what they print.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tools/pagorix-pack/commands.h"
#include "tools/pagorix-pack/toolpaths.h"

// Private to each test file that includes it, so no name meets the tool's own.
namespace {

struct TPackRun {
    int Code;
    std::string Out, Err;
};

TPackRun Pack(const std::vector<std::string>& Args) {
    SetToolFolder(EBOOK_BINARY_DIR "/tools/pagorix-pack");
    std::ostringstream Out, Err;
    const int Code = RunPagorixPack(Args, Out, Err);
    return {Code, Out.str(), Err.str()};
}

} // namespace
