// archive_index: the member list over the archive's own walk, the tool's
// messages for a damaged archive, and stored names made printable.
#include "tools/duoleaf-pack/archive_index.h"

#include "duoleaf/archive/LZRW1KH.h"
#include "duoleaf/archive/backup.h"
#include "tools/duoleaf-pack/book_files.h"

namespace {

// The damage as the tool reports it; entry is the one being walked.
std::string DamageMessage(const EArchiveDamage& e, const TArchiveEntry& entry) {
    const std::string name = PrintableName(entry.StoredName);
    // The entry's name and kind come out of the archive, so both pass through PrintableName before
    // they join a message.
    switch (e.Fault) {
    case afBlockTooLong:
        return "damaged archive: a block of " + name + " is longer than " +
               std::to_string(BackupBlockSize) + " bytes";
    case afChunkTooLong:
        return "damaged archive: a chunk of " + name + " is longer than " +
               std::to_string(LzrwBufferSize) + " bytes";
    case afUnknownKind:
        return "damaged archive: " + name + " has the unknown kind \"" + PrintableName(entry.Kind) +
               "\"";
    // No text of its own here: the shared return below passes on what the exception says.
    case afPastEnd:
        break;
    }
    return std::string("damaged archive: ") + e.what();
}

} // namespace

std::string PrintableName(const std::string& stored) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(stored[i]);
        // The next byte decides. In "a\x.htm" the backslash becomes \x5C and the x follows as
        // itself, giving "a\x5Cx.htm"; in "C:\book" it stays. A line feed, 0x0A, becomes \x0A.
        const bool beforeX =
            c == '\\' && i + 1 < stored.size() && (stored[i + 1] == 'x' || stored[i + 1] == 'X');
        if (c >= 0x20 && c <= 0x7E && !beforeX) {
            r += static_cast<char>(c);
        } else {
            r += "\\x";
            r += kHex[c >> 4];
            r += kHex[c & 15];
        }
    }
    return r;
}

TArchiveIndex IndexArchive(TStream& archive) {
    // The walk's buffers: LZRW1-KH chunks are read through, not sought past.
    std::vector<uint8_t> ahead(BackupReadAhead), chunk(LzrwBufferSize);
    TArchiveWalk walk(archive, ahead.data(), chunk.data());
    TArchiveIndex index;
    try {
        const TArchiveHeader header = walk.ReadHeader();
        index.TotalSize = header.TotalSize;
        index.FileCount = header.FileCount;
    } catch (const EArchiveDamage&) {
        // No entry has been walked yet, so there is no name to report, and the error type differs
        // from the one for a damaged member.
        throw EBackupError("Cannot read archive");
    }
    try {
        while (walk.NextEntry()) {
            walk.BeginMember(false);
            TMemberBlock block;
            // The body is empty because NextBlock itself moves the walk on. An entry joins the
            // list only after its last block, so a damaged member is never listed.
            while (walk.NextBlock(block)) {
            }
            index.Entries.push_back(walk.Entry());
        }
    } catch (const EArchiveDamage& e) {
        // The walk is declared outside the try block, so the entry it stopped in can still be
        // asked for here.
        throw EPackError(DamageMessage(e, walk.Entry()));
    }
    return index;
}
