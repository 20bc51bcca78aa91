// bookfile's platform part: a read-only file read at offsets, with no
// position of its own (bookfile_win.cpp, bookfile_posix.cpp).
#pragma once

#include "duoleaf/archive/bookfile.h"

class TBookFileStream::TFile {
  public:
    // Opens name for reading, sharing it with readers and writers. Throws
    // EStreamError("Cannot open file \"name\": reason").
    explicit TFile(const std::string& name);
    ~TFile();
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    int64_t Size() const;
    // Reads up to count bytes at offset at; returns how many were read, or
    // -1 with why set to the system's reason.
    int32_t ReadAt(int64_t at, void* to, int32_t count, std::string& why);

  private:
    intptr_t handle_;
};
