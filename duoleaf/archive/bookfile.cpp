// bookfile: the buffer and the position (see bookfile.h).
#include "duoleaf/archive/bookfile.h"

#include "duoleaf/archive/bookfile_platform.h"

#include <algorithm>
#include <cstring>

// Serves a read-only file as a stream: Seek only moves position_, and Read copies what the one
// buffer holds at that position, then gets the rest through ReadAt, either straight into the
// caller's memory or by refilling the buffer. The size is taken once, on opening, and bounds every
// Read.
TBookFileStream::TBookFileStream(const std::string& fileName)
    : fileName_(fileName), file_(std::make_unique<TFile>(fileName)), size_(file_->Size()),
      buffer_(new uint8_t[BookFileBuffer]) {}

TBookFileStream::~TBookFileStream() = default;

// Repeats the system read because one call may deliver less than asked; a result of 0 or below
// ends the loop, so callers must expect a short count.
int32_t TBookFileStream::ReadAt(int64_t at, uint8_t* to, int32_t count) {
    int32_t done = 0;
    while (done < count) {
        ++systemReads_;
        const int32_t got = file_->ReadAt(at + done, to + done, count - done, lastError_);
        if (got <= 0) break;
        done += got;
    }
    return done;
}

int32_t TBookFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || position_ >= size_) return 0;
    count = static_cast<int32_t>(std::min<int64_t>(count, size_ - position_));
    auto* to = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    // What the buffer holds of the start of the request.
    if (position_ >= bufferAt_ && position_ < bufferAt_ + buffered_) {
        const auto from = static_cast<int32_t>(position_ - bufferAt_);
        done = std::min(count, buffered_ - from);
        std::memcpy(to, buffer_.get() + from, static_cast<size_t>(done));
    }
    const int64_t at = position_ + done;
    const int32_t rest = count - done;
    if (rest >= BookFileDirect) {
        // A block's worth or more: straight into the caller's memory, and
        // the buffer keeps what it had.
        done += ReadAt(at, to + done, rest);
    } else if (rest > 0) {
        // Reading on, or a hop of less than a buffer past its end.
        const int64_t end = bufferAt_ + buffered_;
        // After a partial hit at equals end, so it counts as onward. With bytes 1000 to 1499
        // buffered, a read at 1500 is onward, while one at 900 is not and asks for BookFileWindow,
        // or rest if larger.
        const bool onward = buffered_ > 0 && at >= end && at - end < BookFileBuffer;
        const int64_t want =
            std::min<int64_t>(std::max(rest, onward ? BookFileBuffer : BookFileWindow), size_ - at);
        bufferAt_ = at;
        // A failed read leaves buffered_ at 0, so no later call takes stale bytes for a hit.
        buffered_ = ReadAt(at, buffer_.get(), static_cast<int32_t>(want));
        const int32_t part = std::min(rest, buffered_);
        std::memcpy(to + done, buffer_.get(), static_cast<size_t>(part));
        done += part;
    }
    position_ += done;
    return done;
}

int32_t TBookFileStream::Write(const void*, int32_t) {
    return 0;
}

int64_t TBookFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : size_;
    const int64_t to = base + offset;
    // A negative target leaves the position unchanged; one past the end is kept, and Read then
    // returns 0.
    if (to >= 0) position_ = to;
    return position_;
}

void TBookFileStream::SetSize(int64_t) {
    throw EStreamError("Cannot change \"" + fileName_ + "\": it is open for reading only");
}
