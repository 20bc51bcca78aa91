// duoleaf-pack: makes and inspects duoleaf books (see pack_commands.h).
#include "tools/duoleaf-pack/console.h"
#include "tools/duoleaf-pack/interrupt.h"
#include "tools/duoleaf-pack/pack_commands.h"

#include <iostream>
#include <string>
#include <vector>

// Output turns binary and the handlers go in before a command can write; EndIfInterrupted runs
// last, when unwinding has already removed the temporary file.
int main(int argc, char** argv) {
    SetStdoutBinary();
    HandleInterrupts();
    std::vector<std::string> args(argv + 1, argv + argc);
    const int status = RunDuoleafPack(args, std::cout, std::cerr, StderrIsTerminal());
    EndIfInterrupted();
    return status;
}
