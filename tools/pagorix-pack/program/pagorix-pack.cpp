// pagorix-pack: the publishers' typesetter (see commands.h).
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/pagorix-pack/commands.h"
#include "tools/pagorix-pack/toolpaths.h"

// Gives SetToolFolder the folder of argv[0] if its absolute path can be formed, then returns
// RunPagorixPack's result for the remaining arguments as the exit code.
int main(int argc, char** argv) {
    std::error_code E;
    if (argc > 0) {
        const auto Self = std::filesystem::absolute(argv[0], E);
        if (!E) SetToolFolder(Self.parent_path().string());
    }
    return RunPagorixPack(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
