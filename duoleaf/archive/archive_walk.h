// archive_walk: the one pass over a book archive (layout in backup.h) that
// the restore and duoleaf-pack's listing and verifying share.
//
// The walk reads the header, then the entry heads one after the other,
// and steps through each member's data block by block, either unpacking
// it (every block handed out in place from a read-ahead buffer, so that
// a wanted member costs few stream calls and no extra copy) or passing
// over it (zlib and stored blocks sought past, LZRW1-KH chunks read
// through). Every read goes through one cursor that knows where the
// archive stream ends: a count that points past the data fails before
// anything is allocated, read or skipped, and nothing in the archive is
// trusted. The walk keeps no directory and its buffers are the caller's,
// of fixed sizes, so memory does not grow with the archive.
#pragma once

#include "base/Classes.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// Sizes of the zlib block buffers and of the read-ahead buffer.
constexpr int32_t BackupBlockSize = 16384;
constexpr int32_t BackupReadAhead = 65536;

// What makes an archive unreadable at some point of the walk.
enum TArchiveFault {
    afPastEnd,      // a field, block or chunk runs past the end of the data
    afBlockTooLong, // a zlib or stored block longer than BackupBlockSize
    afChunkTooLong, // an LZRW1-KH chunk length below 0 or above LzrwBufferSize
    afUnknownKind,  // a kind tag other than "EC2" and "ECS"
};

// Raised by the walk where it finds the damage. Field names what was being
// read: "title length", "title", "total size", "file count" (the header),
// "entry" (a name length or the end marker), "stored name", "file time",
// "kind tag", "block length", "block", "chunk count", "chunk length",
// "chunk". Offset is where that field starts, counted from the archive's
// first byte. The message reads "<field> at archive offset <n> runs past
// the end of the data" for afPastEnd, and names the fault likewise for
// the others.
class EArchiveDamage : public std::runtime_error {
  public:
    EArchiveDamage(TArchiveFault fault, const char* field, int64_t offset);
    TArchiveFault Fault;
    const char* Field;
    int64_t Offset;
};

struct TArchiveHeader {
    int32_t TotalSize = 0; // the files' bytes, as the writer counted them
    int32_t FileCount = 0;
};

// An entry as far as the walk has read it.
struct TArchiveEntry {
    int64_t Offset = 0; // of its name length, from the archive's first byte
    std::string StoredName;
    uint32_t FileTime = 0; // DOS date (high word) and time (low word)
    // Known once BeginMember has read the kind tag:
    std::string Kind;       // the tag up to its first zero byte: "EC2", "ECS"
    int64_t DataOffset = 0; // of the member data after the tag
    // Known once NextBlock has passed the member's last block:
    int64_t PackedSize = 0; // bytes of member data
    int32_t Blocks = 0;     // zlib and stored blocks, or LZRW1-KH chunks
};

enum TBlockKind {
    bkZlib,   // one zlib stream of at most BackupBlockSize output bytes
    bkStored, // bytes as they are
    bkEnd,    // the end of a zlib member (its block length 0)
    bkLzrw,   // one LZRW1-KH chunk (LZRW1KH.h)
};

struct TMemberBlock {
    TBlockKind Kind = bkEnd;
    // The block's Length bytes, valid until the next call on the walk:
    // always when unpacking; when passing over only for LZRW1-KH chunks
    // (read through into the chunk buffer), null for blocks sought past.
    const uint8_t* Data = nullptr;
    int32_t Length = 0;
};

class TArchiveWalk {
  public:
    // archive stands at the archive's first byte; where it stands
    // afterwards is unspecified. readAhead holds BackupReadAhead bytes and
    // chunk LzrwBufferSize bytes; the three outlive the walk.
    TArchiveWalk(TStream& archive, uint8_t* readAhead, uint8_t* chunk);
    TArchiveWalk(const TArchiveWalk&) = delete;
    TArchiveWalk& operator=(const TArchiveWalk&) = delete;

    // Reads the header: title length, title, TotalSize and FileCount. A
    // negative title length is damage too (afPastEnd).
    TArchiveHeader ReadHeader();

    // Reads the next entry head (name length, stored name, file time) into
    // Entry(), passing over fillers (negative name lengths). False at the
    // end marker. Call it after the header, or once the member before has
    // been passed over or unpacked to its end.
    bool NextEntry();
    const TArchiveEntry& Entry() const { return entry_; }

    // Reads the entry's kind tag and starts its member data, to be unpacked
    // or passed over; for "ECS" also reads the chunks' byte count.
    void BeginMember(bool unpack);

    // The member's next block: true with block filled in, false once its
    // data has ended (then Entry().PackedSize and Blocks are known). A
    // zlib member's end is a block of its own (bkEnd) before that. A caller
    // may stop before the end, and then walks no further.
    bool NextBlock(TMemberBlock& block);

    // Where the walk stands, from the archive's first byte.
    int64_t Offset() const { return pos_ - start_; }

  private:
    enum TMember { mmNone, mmZlib, mmZlibEnded, mmLzrw };

    void Need(int64_t n, const char* field) const;
    void Read(void* to, int64_t n, const char* field);
    const uint8_t* View(int64_t n, const char* field);
    int32_t Int32(const char* field);
    void Skip(int64_t n, const char* field);
    void EndMember();
    int64_t Buffered() const { return aheadEnd_ - aheadAt_; }

    TStream& a_;
    uint8_t* const ahead_;
    uint8_t* const chunk_;
    const int64_t start_; // the stream position of the archive's first byte
    int64_t pos_;         // the stream position of the next byte the walk takes
    const int64_t end_;
    // ahead_[aheadAt_ .. aheadEnd_) lies ahead of pos_; the stream itself
    // stands at pos_ + Buffered(). Reading ahead is on only while a member
    // is unpacked: members passed over are sought past, not read.
    int64_t aheadAt_ = 0;
    int64_t aheadEnd_ = 0;
    bool readAhead_ = false;
    TArchiveEntry entry_;
    TMember member_ = mmNone;
    bool unpack_ = false;
    int64_t remaining_ = 0; // of an LZRW1-KH member's chunk count
};
