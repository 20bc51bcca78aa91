// archive_walk: the cursor and the walk over entries and blocks (see
// archive_walk.h).
#include "duoleaf/archive/archive_walk.h"

#include "base/littleendian.h"
#include "duoleaf/archive/LZRW1KH.h"

#include <algorithm>
#include <cstring>

namespace {

// Walks forward through an archive, from header to entries to the blocks of their members, and
// throws EArchiveDamage with field and offset when the data does not hold together. After
// ReadHeader, a caller repeats NextEntry, BeginMember, and NextBlock until it returns false. All
// of them advance one cursor, pos_; bytes read ahead wait in a buffer, so the stream itself may
// stand further on than pos_.
std::string DamageText(TArchiveFault fault, const char* field, int64_t offset) {
    const std::string at = " at archive offset " + std::to_string(offset);
    switch (fault) {
    case afBlockTooLong:
        return "a block" + at + " is longer than " + std::to_string(BackupBlockSize) + " bytes";
    case afChunkTooLong:
        return "a chunk length" + at + " is not between 0 and " + std::to_string(LzrwBufferSize);
    case afUnknownKind:
        return "the kind tag" + at + " is neither EC2 nor ECS";
    case afPastEnd:
        break;
    }
    return field + at + " runs past the end of the data";
}

} // namespace

EArchiveDamage::EArchiveDamage(TArchiveFault fault, const char* field, int64_t offset)
    : std::runtime_error(DamageText(fault, field, offset)), Fault(fault), Field(field),
      Offset(offset) {}

// The walk begins wherever the stream stands. readAhead must hold BackupReadAhead bytes and chunk
// LzrwBufferSize bytes.
TArchiveWalk::TArchiveWalk(TStream& archive, uint8_t* readAhead, uint8_t* chunk)
    : a_(archive), ahead_(readAhead), chunk_(chunk), start_(archive.Position()), pos_(start_),
      end_(archive.Size()) {}

// Comparing with the distance left avoids the overflow that pos_ + n could have. Negative lengths
// from the file fail here too.
void TArchiveWalk::Need(int64_t n, const char* field) const {
    if (n < 0 || n > end_ - pos_) throw EArchiveDamage(afPastEnd, field, Offset());
}

void TArchiveWalk::Read(void* to, int64_t n, const char* field) {
    Need(n, field);
    if (readAhead_ && n <= BackupReadAhead) {
        std::memcpy(to, View(n, field), static_cast<size_t>(n));
        return;
    }
    // Bytes left from an earlier read-ahead come before the stream's position, so they go first:
    // for 4 bytes with 1 buffered, 1 is copied and 3 are read.
    auto* dst = static_cast<uint8_t*>(to);
    const int64_t buffered = std::min(n, Buffered());
    std::memcpy(dst, ahead_ + aheadAt_, static_cast<size_t>(buffered));
    aheadAt_ += buffered;
    const int64_t rest = n - buffered;
    if (rest > 0 && a_.Read(dst + buffered, static_cast<int32_t>(rest)) != rest)
        throw EArchiveDamage(afPastEnd, field, Offset());
    // Moved only after success, so an error reports the offset where the field began.
    pos_ += n;
}

// The pointer leads into the read-ahead buffer and holds only until a later call refills it.
const uint8_t* TArchiveWalk::View(int64_t n, const char* field) {
    Need(n, field);
    if (n > BackupReadAhead) throw EArchiveDamage(afPastEnd, field, Offset());
    if (Buffered() < n) {
        // Keep what is left, then fill the buffer as far as the archive goes.
        const int64_t kept = Buffered();
        std::memmove(ahead_, ahead_ + aheadAt_, static_cast<size_t>(kept));
        aheadAt_ = 0;
        aheadEnd_ = kept;
        // The stream stands at pos_ + kept: with pos_ 100, kept 10 and end_ 150, at most 40 bytes
        // are wanted.
        const int64_t want = std::min<int64_t>(BackupReadAhead - kept, end_ - (pos_ + kept));
        const int32_t got = a_.Read(ahead_ + kept, static_cast<int32_t>(want));
        // A short read is accepted as long as it covers the request.
        if (got < n - kept) throw EArchiveDamage(afPastEnd, field, Offset());
        aheadEnd_ += got;
    }
    const uint8_t* p = ahead_ + aheadAt_;
    aheadAt_ += n;
    pos_ += n;
    return p;
}

int32_t TArchiveWalk::Int32(const char* field) {
    uint8_t b[4];
    Read(b, 4, field);
    return GetLEInt32(b);
}

// Within what was read ahead, or by seeking.
void TArchiveWalk::Skip(int64_t n, const char* field) {
    Need(n, field);
    if (n <= Buffered()) {
        aheadAt_ += n;
    } else {
        // The stream stands Buffered() bytes past pos_.
        const int64_t rest = n - Buffered();
        // The seek passes the buffered bytes, so they must be dropped.
        aheadAt_ = aheadEnd_ = 0;
        if (a_.Seek(rest, soCurrent) != pos_ + n) throw EArchiveDamage(afPastEnd, field, Offset());
    }
    pos_ += n;
}

TArchiveHeader TArchiveWalk::ReadHeader() {
    const int32_t titleLength = Int32("title length");
    Skip(titleLength, "title");
    TArchiveHeader h;
    h.TotalSize = Int32("total size");
    h.FileCount = Int32("file count");
    return h;
}

bool TArchiveWalk::NextEntry() {
    // Blocks not yet visited are not skipped: the member must have been walked to its end, or its
    // bytes would be taken for a name length.
    EndMember();
    for (;;) {
        const int64_t at = Offset();
        const int32_t nameLength = Int32("entry");
        if (nameLength == 0) return false;
        if (nameLength < 0) continue; // a filler
        entry_ = TArchiveEntry{};
        entry_.Offset = at;
        // Checked before the resize, so a damaged length cannot cause a huge allocation.
        Need(nameLength, "stored name");
        entry_.StoredName.resize(static_cast<size_t>(nameLength));
        Read(entry_.StoredName.data(), nameLength, "stored name");
        entry_.FileTime = static_cast<uint32_t>(Int32("file time"));
        return true;
    }
}

void TArchiveWalk::BeginMember(bool unpack) {
    char tag[4];
    const int64_t tagAt = Offset();
    Read(tag, 4, "kind tag");
    // The tag is text up to its first zero byte.
    entry_.Kind.assign(tag, static_cast<size_t>(std::find(tag, tag + 4, '\0') - tag));
    entry_.DataOffset = Offset();
    if (entry_.Kind == "EC2")
        member_ = mmZlib;
    else if (entry_.Kind == "ECS")
        member_ = mmLzrw;
    else
        throw EArchiveDamage(afUnknownKind, "kind tag", tagAt);
    unpack_ = unpack;
    // Without unpacking, EC2 blocks are skipped, so reading ahead would gain nothing.
    readAhead_ = unpack;
    if (member_ == mmLzrw) remaining_ = Int32("chunk count");
}

bool TArchiveWalk::NextBlock(TMemberBlock& block) {
    block = TMemberBlock{};
    if (member_ == mmZlib) {
        const int64_t lengthAt = Offset();
        const int32_t length = Int32("block length");
        // The zero length that ends an EC2 member is itself handed out as an empty block; the next
        // call returns false. PackedSize includes these four bytes.
        if (length == 0) {
            entry_.PackedSize = Offset() - entry_.DataOffset;
            member_ = mmZlibEnded;
            return true;
        }
        // Widened before negating, because the lowest 32-bit value has no positive counterpart. A
        // length of -500 means 500 stored bytes.
        const int64_t n = length < 0 ? -int64_t(length) : length;
        if (n > BackupBlockSize) throw EArchiveDamage(afBlockTooLong, "block length", lengthAt);
        block.Kind = length > 0 ? bkZlib : bkStored;
        block.Length = static_cast<int32_t>(n);
        if (unpack_)
            block.Data = View(n, "block");
        else
            Skip(n, "block");
        ++entry_.Blocks;
        return true;
    }
    if (member_ == mmLzrw && remaining_ > 0) {
        const int64_t lengthAt = Offset();
        const int32_t n = Int32("chunk length");
        if (n < 0 || n > LzrwBufferSize)
            throw EArchiveDamage(afChunkTooLong, "chunk length", lengthAt);
        block.Kind = bkLzrw;
        block.Length = n;
        if (unpack_) {
            block.Data = View(n, "chunk");
        } else {
            // Unlike EC2 blocks, chunks carry their data even when not unpacking; it stays in
            // chunk_ until the next chunk overwrites it.
            Read(chunk_, n, "chunk");
            block.Data = chunk_;
        }
        // The count runs down in bytes, length field included: a chunk of 1000 bytes takes off
        // 1004.
        remaining_ -= int64_t(n) + 4;
        ++entry_.Blocks;
        return true;
    }
    if (member_ == mmLzrw) entry_.PackedSize = Offset() - entry_.DataOffset;
    EndMember();
    return false;
}

// Buffered bytes are kept, since the stream has already passed them and the next Read or Skip must
// use them first.
void TArchiveWalk::EndMember() {
    member_ = mmNone;
    readAhead_ = false;
}
