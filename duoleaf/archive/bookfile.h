// bookfile: the stream duoleaf reads its own executable through.
//
// A restore passes over members by reading a 4-byte block length and
// seeking past the block, thousands of times for a member near the end of
// a large book. Through the C library each such step costs a seek, a tell
// and a refill, that is several system calls. This stream keeps its own
// position and one buffer: a seek only moves the position, a read that
// lies in the buffer is a copy, and a miss costs one positioned read of
// the system (ReadFile at an offset, pread), no seek. A miss a little
// past the buffer's end (reading on, or hopping over a block or two as the
// walk does) fills the whole buffer, which is large: such a positioned
// read costs a system round trip under wine whatever its length, so a walk
// over a 50 MB book takes some fifty reads instead of one per block. Any
// other miss (a jump back, or far ahead to an indexed member) reads a
// small window; reads as long as a block go straight into the caller's
// memory.
//
// A mapped view would save the copies, but a book may come near 2 GB,
// which a 32-bit process cannot map whole, and a sliding view costs a map
// and an unmap call per move, no fewer calls than a positioned read.
//
// The file is opened read-only, letting other programs read and write it;
// its size is taken once at opening (a running program's own executable
// does not change under it).
#pragma once

#include "base/Classes.h"

#include <cstdint>
#include <memory>
#include <string>

// Bytes of the buffer, of the window a read after a jump fills, and the
// length from which a read goes straight into the caller's memory.
constexpr int32_t BookFileBuffer = 1 << 20;
constexpr int32_t BookFileWindow = 4096;
constexpr int32_t BookFileDirect = 16384;

class TBookFileStream : public TStream {
  public:
    // Throws EStreamError("Cannot open file \"name\": reason").
    explicit TBookFileStream(const std::string& fileName);
    ~TBookFileStream() override;
    TBookFileStream(const TBookFileStream&) = delete;
    TBookFileStream& operator=(const TBookFileStream&) = delete;

    // Reads up to count bytes from the position; fewer at the end of the
    // file or when the system fails (LastError then says why).
    int32_t Read(void* buffer, int32_t count) override;
    // The stream is read-only: Write moves nothing, SetSize throws
    // EStreamError.
    int32_t Write(const void* buffer, int32_t count) override;
    // Any position from 0 on may be set; reads past the end read nothing.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return size_; }
    void SetSize(int64_t size) override;

    const std::string& FileName() const { return fileName_; }
    const std::string& LastError() const { return lastError_; }
    // Reads the system was asked for so far.
    int64_t SystemReads() const { return systemReads_; }

  private:
    // The platform's file (bookfile_win.cpp, bookfile_posix.cpp).
    class TFile;
    int32_t ReadAt(int64_t at, uint8_t* to, int32_t count);

    std::string fileName_;
    std::unique_ptr<TFile> file_;
    int64_t size_ = 0;
    int64_t position_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;
    int64_t bufferAt_ = 0; // file offset of buffer_[0]
    int32_t buffered_ = 0; // valid bytes in buffer_
    int64_t systemReads_ = 0;
    std::string lastError_;
};
