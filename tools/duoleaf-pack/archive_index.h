// archive_index: the list of members of a book archive, for listing and
// verifying, made by the archive's own walk (duoleaf/archive/archive_walk.h).
// The reader itself keeps no such list; it walks the archive for every
// request.
#pragma once

#include "base/Classes.h"
#include "duoleaf/archive/archive_walk.h"

#include <cstdint>
#include <string>
#include <vector>

struct TArchiveIndex {
    int32_t TotalSize = 0;
    int32_t FileCount = 0;
    // Every entry walked to its end: names, kinds, offsets, packed sizes.
    std::vector<TArchiveEntry> Entries;
};

// Walks the archive from archive's position to its end marker without
// unpacking. Throws EBackupError("Cannot read archive") when the header
// cannot be read and EPackError naming the place when the archive is
// damaged (a count past the data, an unknown kind, a missing end marker).
TArchiveIndex IndexArchive(TStream& archive);

// A stored name (or any text from a book) as the tool prints it, so that
// no escape sequence or control byte from a book reaches the terminal:
// bytes 0x20 to 0x7E stand as they are, every other byte becomes \xNN
// with two upper-case hex digits. A backslash, the path separator, stays
// readable; only one followed by "x" or "X" is printed as \x5C, so that
// every \x in the output is an escape and the printed form reads back
// to exactly one name.
std::string PrintableName(const std::string& stored);
