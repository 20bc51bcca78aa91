// archive_writer: writes the book archive that duoleaf restores from (the
// layout is described in duoleaf/archive/backup.h).
//
// The header carries TotalSize and FileCount, so the caller states both up
// front and Finish checks that the members added agree with them. Each
// member is read from its stream in fixed pieces, so memory does not grow
// with the file.
#pragma once

#include "base/Classes.h"

#include <cstdint>
#include <functional>
#include <string>

enum TMemberKind { mkZlib, mkLzrw };

// Called with the number of file bytes just packed.
using TPackProgress = std::function<void(int64_t bytes)>;

class TArchiveWriter {
  public:
    // Writes the header at out's position. Title is the short word stored
    // in the header; readers pass over it.
    TArchiveWriter(TStream& out, int32_t totalSize, int32_t fileCount,
                   const std::string& title = "duoleaf");

    // Adds one member: its stored name (a full path; the reader matches the
    // part after the last backslash or colon), its DOS date and time, and
    // its bytes from data's position to data's end.
    //   mkZlib: 16384-byte pieces, each its own zlib stream at level (0-9);
    //           a piece that does not shrink is stored as it is.
    //   mkLzrw: 32768-byte pieces, each one LZRW1-KH chunk.
    // Throws EStreamError when a stream fails and std::length_error when
    // the member is too large for the format.
    void Add(const std::string& storedName, uint32_t fileTime, TStream& data, TMemberKind kind,
             int level = 6, const TPackProgress& progress = {});

    // Writes the end marker. Throws std::logic_error when the members added
    // do not match the header's count or total size.
    void Finish();

  private:
    void AddZlib(TStream& data, int level, const TPackProgress& progress);
    void AddLzrw(TStream& data, const TPackProgress& progress);

    TStream& out_;
    int32_t totalSize_;
    int32_t fileCount_;
    int64_t bytesAdded_ = 0;
    int32_t filesAdded_ = 0;
};

void WriteInt32(TStream& out, int32_t v);

// Writes the 4-byte trailer that locates the archive in the executable.
void WriteArchiveTrailer(TStream& out, uint32_t archiveOffset);

// The MS-DOS date and time of a Unix time, in local time; times before 1980
// become 1 January 1980, 00:00.
uint32_t DosFileTime(int64_t unixTime);
