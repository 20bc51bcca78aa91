// archive_index: the list of members of a book archive, for listing and
// verifying. The reader itself keeps no such list; it walks the archive for
// every request (duoleaf/archive/backup.h).
#pragma once

#include "duoleaf/forms/Classes.h"

#include <cstdint>
#include <string>
#include <vector>

struct TArchiveEntry {
    std::string StoredName;
    uint32_t FileTime = 0;
    std::string Kind;        // "EC2" or "ECS"
    int64_t PackedSize = 0;  // bytes of member data after the kind tag
    int32_t Blocks = 0;
};

struct TArchiveIndex {
    int32_t TotalSize = 0;
    int32_t FileCount = 0;
    std::vector<TArchiveEntry> Entries;
};

// Walks the archive from archive's position to its end marker without
// unpacking. Throws EBackupError("Cannot read archive") when the header
// cannot be read and EPackError naming the place when the archive is
// damaged (a count past the data, an unknown kind, a missing end marker).
TArchiveIndex IndexArchive(TStream& archive);
