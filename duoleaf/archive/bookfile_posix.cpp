// bookfile over a POSIX file descriptor: pread at an offset.
#include "duoleaf/archive/bookfile_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Holds one read-only descriptor for the object's whole life and answers each read at an offset
// the caller names, so the descriptor's own position plays no part.
TBookFileStream::TFile::TFile(const std::string& name)
    : handle_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (handle_ < 0)
        throw EStreamError("Cannot open file \"" + name + "\": " + std::strerror(errno));
}

TBookFileStream::TFile::~TFile() {
    ::close(static_cast<int>(handle_));
}

int64_t TBookFileStream::TFile::Size() const {
    struct stat st {};
    return ::fstat(static_cast<int>(handle_), &st) == 0 ? int64_t(st.st_size) : 0;
}

int32_t TBookFileStream::TFile::ReadAt(int64_t at, void* to, int32_t count, std::string& why) {
    for (;;) {
        const ssize_t got = ::pread(static_cast<int>(handle_), to, static_cast<size_t>(count),
                                    static_cast<off_t>(at));
        if (got >= 0) return static_cast<int32_t>(got);
        // A signal that arrives before any byte is read makes pread fail with EINTR, so the same
        // read is repeated instead of being reported as a failure.
        if (errno == EINTR) continue;
        why = std::strerror(errno);
        return -1;
    }
}
