// member_index: what one walk over a book archive learned, kept so that a
// request does not walk the archive again.
//
// The index is built as requests need it: a request for a name it does
// not know walks on from where the index ends, passing over members (as
// the walk from the header would) and recording each, until a member of
// that name has been passed or the walk stops. So every stretch of the
// archive is walked once, and a book whose first member is wanted first
// (the page list) opens as fast as without an index.
//
// For each member it keeps what a walk from the header would meet there:
// its file-name part (the first member of a name wins), where its kind tag
// lies, its kind and how many blocks or chunks it has; and where and how
// the walk stopped: at the end marker, at an entry head cut short, or at
// damage inside a member (that member is kept, with the blocks passed
// before the damage). The restore (backup.h) replays this for the members
// before the one asked for and unpacks that one as the walk does, so the
// result, the error, the events and the stream contents are those of the
// walk from the header.
#pragma once

#include "duoleaf/archive/archive_walk.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct TIndexedMember {
    std::string FileName;  // the file-name part of its stored name
    int64_t TagOffset = 0; // of its kind tag, from the archive's first byte
    bool Lzrw = false;     // "ECS" (else "EC2", or a tag the walk refused)
    int32_t Blocks = 0;    // zlib and stored blocks, or chunks, passed over
    bool Damaged = false;  // the walk stopped inside it
};

enum TIndexEnd {
    ieOpen,         // not walked to its end yet
    ieEndMarker,    // the end marker was read
    ieHeadCut,      // an entry head (or the end marker) runs past the data
    ieMemberDamage, // the last member is damaged: the walk failed inside it
};

class TMemberIndex {
  public:
    // For the archive stream at its first byte, with the archive's size.
    TMemberIndex(const TStream* archive, int64_t start, int64_t size)
        : stream_(archive), start_(start), size_(size) {}

    // True when the index was made for this stream, start and size.
    bool For(const TStream* archive, int64_t start, int64_t size) const {
        return archive == stream_ && start == start_ && size == size_;
    }

    // Reads the header through walk (standing at the archive's first byte)
    // on the first call. False when it cannot be read, on every call.
    bool Header(TArchiveWalk& walk, TArchiveHeader& header);

    // The first member whose file-name part matches name (lower-cased A-Z
    // only, as the walk compares), walking on through walk as far as
    // needed; -1 when the walk stops before one. A damaged last member
    // counts when its name matches. Throws what the walk throws other than
    // its damage (the index is then unusable).
    int Find(TArchiveWalk& walk, const std::string& lowerName);

    const std::vector<TIndexedMember>& Members() const { return members_; }
    // The zlib blocks of the first count members times 16384: what passing
    // over them adds to the progress count of a file output.
    int64_t ZlibBytesBefore(int count) const { return zlibBytes_[static_cast<size_t>(count)]; }
    // Once Find returned -1: how the walk ended.
    TIndexEnd End() const { return end_; }

  private:
    const TStream* stream_;
    int64_t start_, size_;
    bool headerRead_ = false, headerBad_ = false;
    TArchiveHeader header_;
    int64_t resume_ = 0; // the next entry head
    TIndexEnd end_ = ieOpen;
    std::vector<TIndexedMember> members_;
    std::vector<int64_t> zlibBytes_{0}; // zlibBytes_[i]: of members_[0..i-1]
    std::unordered_map<std::string, int> first_;
};
