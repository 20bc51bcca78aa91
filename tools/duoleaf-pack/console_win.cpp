// console under the Windows runtime (see console.h).
#include "tools/duoleaf-pack/console.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

void SetStdoutBinary() {
    _setmode(_fileno(stdout), _O_BINARY);
}

bool StderrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

std::filesystem::path ToolFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return std::filesystem::path(std::string(path, n)).parent_path();
}
