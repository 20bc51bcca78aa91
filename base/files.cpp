// Portable part of the file helpers (see files.h).
#include "base/files.h"

#include <cerrno>
#include <cstring>

std::string ErrnoText() {
    int e = errno;
    if (e == 0) return "unknown error";
    return std::strerror(e);
}
