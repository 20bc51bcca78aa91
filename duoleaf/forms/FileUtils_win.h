// Files on disk, the program's own path and the shell (Win32 only).
#pragma once

#include <string>

bool DiskFileExists(const std::string& path);
// True when the file was deleted.
bool DeleteDiskFile(const std::string& path);
// The full path of a file name, relative to the current folder; forward
// slashes become backslashes. The name itself when it cannot be expanded.
std::string ExpandFileName(const std::string& path);
// The full path of the running executable.
std::string ParamStr0();
// The shell's "open" on a file or address, with empty parameters and
// working folder, in a normal or minimized window. True when it started.
bool ShellOpen(const std::string& target, bool minimized);
