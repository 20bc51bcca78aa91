// File helpers over Win32 (see files.h).
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <io.h>

#include "base/files.h"

namespace {

// Turns failures into text a caller can show: the stream flush reports through errno, while the
// handle flush and the rename report through GetLastError, whose code LastErrorText renders. A
// code without a system text comes out as its number.
std::string LastErrorText(DWORD code) {
    char* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // pointer, hence the cast; LocalFree must release it.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string s = n && text ? std::string(text, n) : "system error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!s.empty() &&
           (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s;
}

} // namespace

std::string SyncFileToDisk(std::FILE* file) {
    errno = 0;
    if (std::fflush(file) != 0) return ErrnoText();
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (h == INVALID_HANDLE_VALUE) return "not a disk file";
    // Comes after fflush, since it writes out only what the stream has already passed to the
    // system.
    if (!FlushFileBuffers(h)) return LastErrorText(GetLastError());
    return {};
}

std::string RenameOver(const std::string& from, const std::string& to) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return LastErrorText(GetLastError());
}
