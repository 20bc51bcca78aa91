// Byte streams over files and memory, and string lists (see Classes.h).
#include "base/Classes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "base/files.h"

// Moves bytes between disk files, memory and lists of text lines through one stream interface.
// TStream builds its exact-count and copying operations on the virtual Read, Write and Seek, so a
// short transfer comes out of them as EStreamError. TFileStream keeps the reason of a failure in
// lastError_, which Close prefers when it reports a late one. The file versions of load and save
// open a TFileStream for the length of the call and hand it to the stream versions.
int64_t TStream::Size() {
    int64_t here = Seek(0, soCurrent);
    int64_t end = Seek(0, soEnd);
    Seek(here, soBeginning);
    return end;
}

void TStream::ReadBuffer(void* buffer, int32_t count) {
    if (count > 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
    if (count > 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    constexpr int64_t kPiece = 65536;
    std::vector<char> buf(static_cast<size_t>(kPiece));
    int64_t done = 0;
    while (done < count) {
        // Working in pieces keeps memory use fixed and each count within int32: 150000 bytes go as
        // 65536, 65536 and 18928. A source that ends early makes ReadBuffer throw, with the
        // earlier pieces already written.
        int32_t n = static_cast<int32_t>(std::min(count - done, kPiece));
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        done += n;
    }
    return done;
}

// --- TFileStream ---

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
    // "w+b" empties an existing file, while "r+b" demands one and keeps its bytes. The b stops
    // Windows from translating line ends, which would upset sizes and positions.
    const char* how = mode == fmCreate ? "w+b" : mode == fmOpenReadWrite ? "r+b" : "rb";
    errno = 0;
    file_ = std::fopen(fileName.c_str(), how);
    if (!file_) {
        throw EStreamError(
            std::string(mode == fmCreate ? "Cannot create file \"" : "Cannot open file \"") +
            fileName + "\": " + ErrnoText());
    }
}

// Drops the result of fclose, so a writer that must learn of a late failure calls Close first;
// that leaves file_ null here.
TFileStream::~TFileStream() {
    if (file_) std::fclose(file_);
}

void TFileStream::Failed(const char* what) {
    lastError_ = std::string(what) + ": " + ErrnoText();
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || !file_) return 0;
    errno = 0;
    size_t n = std::fread(buffer, 1, static_cast<size_t>(count), file_);
    if (n < static_cast<size_t>(count) && std::ferror(file_)) Failed("read failed");
    return static_cast<int32_t>(n);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0 || !file_) return 0;
    errno = 0;
    size_t n = std::fwrite(buffer, 1, static_cast<size_t>(count), file_);
    if (n < static_cast<size_t>(count)) Failed("write failed");
    return static_cast<int32_t>(n);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (!file_) return -1;
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    errno = 0;
#ifdef _WIN32
    // The 64-bit calls are needed because long has 32 bits on Windows. The comma expression
    // records the reason, then yields -1.
    if (_fseeki64(file_, offset, whence) != 0) return Failed("seek failed"), -1;
    int64_t p = _ftelli64(file_);
#else
    if (fseeko(file_, static_cast<off_t>(offset), whence) != 0) return Failed("seek failed"), -1;
    int64_t p = static_cast<int64_t>(ftello(file_));
#endif
    if (p < 0) Failed("seek failed");
    return p;
}

void TFileStream::FlushToDisk() {
    if (!file_) return;
    std::string why = SyncFileToDisk(file_);
    if (!why.empty()) throw EStreamError("Cannot write file \"" + fileName_ + "\": " + why);
}

void TFileStream::Close() {
    if (!file_) return;
    std::FILE* f = file_;
    // Cleared before anything can throw, so neither the destructor nor a second Close passes the
    // same FILE to fclose again.
    file_ = nullptr;
    errno = 0;
    // The error flag outlasts the call that set it, so an earlier failure still shows here. It
    // must be read before fclose.
    bool bad = std::ferror(f) != 0;
    // Flushed apart from the close: some C libraries' fclose reports no
    // failure of the flush it makes (wine's msvcrt on a full disk).
    std::string reason = bad && !lastError_.empty() ? lastError_ : std::string();
    if (std::fflush(f) != 0 && reason.empty()) reason = ErrnoText();
    // fclose stands first in the condition so that the file is closed even when a reason is
    // already known; the earliest reason is kept.
    if (std::fclose(f) != 0 && reason.empty()) reason = ErrnoText();
    if (bad && reason.empty()) reason = "write failed";
    if (!reason.empty()) throw EStreamError("Cannot write file \"" + fileName_ + "\": " + reason);
}

void TFileStream::SetSize(int64_t size) {
    // Only growing and keeping are needed by our callers; shrinking a FILE*
    // portably is not possible, so it is reported.
    int64_t here = Position();
    int64_t end = Seek(0, soEnd);
    if (size < end) {
        Seek(here, soBeginning);
        throw EStreamError("Cannot shrink file \"" + fileName_ + "\"");
    }
    if (size > end) {
        // Writing the last byte is enough to extend the file: to grow from 4 to 10 bytes, it seeks
        // to 9 and writes one zero there.
        Seek(size - 1, soBeginning);
        char zero = 0;
        Write(&zero, 1);
    }
    Seek(std::min(here, size), soBeginning);
}

// --- TMemoryStream ---

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || position_ >= Size()) return 0;
    int64_t n = std::min<int64_t>(count, Size() - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return static_cast<int32_t>(n);
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    int64_t end = position_ + count;
    // resize zeroes the new bytes: with 4 bytes held and the position at 10, writing 3 gives 13
    // bytes, of which 4 to 9 are zero.
    if (end > Size()) data_.resize(static_cast<size_t>(end));
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : Size();
    int64_t p = base + offset;
    if (p < 0) return -1;
    position_ = p;
    return position_;
}

void TMemoryStream::SetSize(int64_t size) {
    if (size < 0) size = 0;
    data_.resize(static_cast<size_t>(size));
    if (position_ > size) position_ = size;
}

void TMemoryStream::Clear() {
    data_.clear();
    position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
    source.SetPosition(0);
    int64_t n = source.Size();
    // ReadBuffer takes an int32 count, so a longer source is refused before data_ is touched.
    if (n > std::numeric_limits<int32_t>::max()) throw EStreamError("Stream too large");
    data_.resize(static_cast<size_t>(n));
    source.ReadBuffer(data_.data(), static_cast<int32_t>(n));
    position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& target) const {
    target.WriteBuffer(data_.data(), static_cast<int32_t>(data_.size()));
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream f(fileName, fmOpenRead);
    LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
    TFileStream f(fileName, fmCreate);
    SaveToStream(f);
}

// --- TStringList ---

int TStringList::Add(const std::string& s) {
    lines_.push_back(s);
    return Count() - 1;
}

void TStringList::Insert(int index, const std::string& s) {
    // An index out of range is moved to the nearest end: with 3 lines, 9 appends and -1 inserts at
    // the front.
    lines_.insert(lines_.begin() + std::clamp(index, 0, Count()), s);
}

void TStringList::Delete(int index) {
    if (index >= 0 && index < Count()) lines_.erase(lines_.begin() + index);
}

static bool SameTextAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

int TStringList::IndexOf(const std::string& s) const {
    for (int i = 0; i < Count(); ++i)
        if (SameTextAscii(lines_[i], s)) return i;
    return -1;
}

std::string TStringList::Text() const {
    std::string out;
    for (const auto& l : lines_) {
        out += l;
        out += "\r\n";
    }
    return out;
}

void TStringList::SetText(const std::string& text) {
    lines_.clear();
    size_t start = 0, i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines_.emplace_back(text, start, i - start);
            // CR LF is skipped as one break; taken singly it would add an empty line. "a\r\n\r\nb"
            // gives "a", "" and "b".
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // Keeps a last line that has no break. Text ending in a break adds no empty line, so SetText
    // undoes Text for lines free of CR and LF.
    if (start < text.size()) lines_.emplace_back(text, start, std::string::npos);
}

void TStringList::LoadFromStream(TStream& source) {
    // Takes only what follows the current position, unlike TMemoryStream's version, which rewinds
    // the source first.
    int64_t n = source.Size() - source.Position();
    std::string text(static_cast<size_t>(std::max<int64_t>(n, 0)), '\0');
    if (n > 0) source.ReadBuffer(text.data(), static_cast<int32_t>(n));
    SetText(text);
}

void TStringList::SaveToStream(TStream& target) const {
    std::string t = Text();
    target.WriteBuffer(t.data(), static_cast<int32_t>(t.size()));
}

void TStringList::LoadFromFile(const std::string& fileName) {
    TFileStream f(fileName, fmOpenRead);
    LoadFromStream(f);
}

void TStringList::SaveToFile(const std::string& fileName) const {
    TFileStream f(fileName, fmCreate);
    SaveToStream(f);
}
