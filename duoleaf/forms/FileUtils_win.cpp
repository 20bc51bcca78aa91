// File helpers over Win32 (see FileUtils_win.h).
#include <windows.h>

#include <shellapi.h>

#include "duoleaf/forms/FileUtils_win.h"

// Wraps single Win32 file, path and shell calls and turns their return codes into a bool or a
// string.
bool DiskFileExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteDiskFile(const std::string& path) {
    return DeleteFileA(path.c_str()) != 0;
}

std::string ExpandFileName(const std::string& path) {
    char buf[MAX_PATH * 4];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
    // On success the count leaves out the null; when the buffer is too small it is the size
    // needed. That case and 0 both return the name unchanged.
    if (n == 0 || n >= sizeof buf) return path;
    return std::string(buf, n);
}

std::string ParamStr0() {
    char buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    return std::string(buf, n);
}

bool ShellOpen(const std::string& target, bool minimized) {
    HINSTANCE r = ShellExecuteA(nullptr, "open", target.c_str(), "", "",
                                minimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
    // ShellExecute returns a number above 32 on success and an error code otherwise.
    return reinterpret_cast<INT_PTR>(r) > 32;
}
