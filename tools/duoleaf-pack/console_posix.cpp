// console on POSIX systems (see console.h).
#include "tools/duoleaf-pack/console.h"

#include <unistd.h>

void SetStdoutBinary() {} // bytes pass unchanged already

bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

std::filesystem::path ToolFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}
