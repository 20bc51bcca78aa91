// File helpers over POSIX (see files.h).
#include <cstdio>
#include <unistd.h>

#include "base/files.h"

// Both helpers clear errno first and return its text on failure; fflush goes first because fsync
// sees only what the stream has handed over.
std::string SyncFileToDisk(std::FILE* file) {
    errno = 0;
    if (std::fflush(file) != 0) return ErrnoText();
    if (fsync(fileno(file)) != 0) return ErrnoText();
    return {};
}

std::string RenameOver(const std::string& from, const std::string& to) {
    errno = 0;
    if (std::rename(from.c_str(), to.c_str()) != 0) return ErrnoText();
    return {};
}
