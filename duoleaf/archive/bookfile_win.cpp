// bookfile over a Win32 file handle: ReadFile at an offset given in its
// OVERLAPPED record, which a handle opened for synchronous use allows, so
// no SetFilePointer call is needed.
#include "duoleaf/archive/bookfile_platform.h"

#include <windows.h>

namespace {

// Opens a file for shared reading and reads it at offsets passed with each call. A failed open
// becomes an exception and a failed read becomes -1 plus a reason, both worded by one helper that
// trims the line end and full stop from the system's text, or gives the bare code when the system
// has no text.
std::string SystemText(DWORD code) {
    char buf[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buf, sizeof buf, nullptr);
    while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == '.'))
        --n;
    return n > 0 ? std::string(buf, n) : "error " + std::to_string(code);
}

HANDLE Handle(intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

} // namespace

TBookFileStream::TFile::TFile(const std::string& name)
    : handle_(reinterpret_cast<intptr_t>(
          CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) {
    if (Handle(handle_) == INVALID_HANDLE_VALUE)
        throw EStreamError("Cannot open file \"" + name + "\": " + SystemText(GetLastError()));
}

TBookFileStream::TFile::~TFile() {
    CloseHandle(Handle(handle_));
}

int64_t TBookFileStream::TFile::Size() const {
    LARGE_INTEGER size{};
    return GetFileSizeEx(Handle(handle_), &size) ? size.QuadPart : 0;
}

int32_t TBookFileStream::TFile::ReadAt(int64_t at, void* to, int32_t count, std::string& why) {
    OVERLAPPED o{};
    // The offset travels as two 32-bit halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
    o.Offset = static_cast<DWORD>(static_cast<uint64_t>(at) & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(at) >> 32);
    DWORD got = 0;
    if (ReadFile(Handle(handle_), to, static_cast<DWORD>(count), &got, &o))
        return static_cast<int32_t>(got);
    const DWORD code = GetLastError();
    // With an OVERLAPPED record, a read starting at or past the end fails with this code; it
    // becomes 0, so callers see an ordinary end of file.
    if (code == ERROR_HANDLE_EOF) return 0;
    why = SystemText(code);
    return -1;
}
