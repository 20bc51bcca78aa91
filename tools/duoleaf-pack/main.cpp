// duoleaf-pack: makes and inspects duoleaf books (see pack_commands.h).
#include "tools/duoleaf-pack/interrupt.h"
#include "tools/duoleaf-pack/pack_commands.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // extract -o - writes the file's bytes unchanged.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    HandleInterrupts();
    std::vector<std::string> args(argv + 1, argv + argc);
    const int status = RunDuoleafPack(args, std::cout, std::cerr, isatty(fileno(stderr)) != 0);
    EndIfInterrupted();
    return status;
}
