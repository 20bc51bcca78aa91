// backup: the archive walk and the two member kinds (layout in backup.h).
//
// All reads go through one cursor (TWalk) that knows where the archive
// stream ends, so a count that points past the data fails the member
// before anything is allocated, read or skipped. Inside the wanted member
// the cursor reads ahead in 64 KB pieces and hands out blocks in place. A zlib block is accepted
// only when its stream ends within the 16384-byte output buffer: one
// inflate call that merely returns without an error can leave a block cut
// short.
#include "duoleaf/archive/backup.h"

#include "duoleaf/archive/LZRW1KH.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

TBackupHooks g_hooks;

// The archive ends inside what is being read, or a count is out of bounds.
struct TDamaged {};

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string LowerAscii(const std::string& s) {
    std::string r = s;
    for (char& c : r) c = LowerAscii(c);
    return r;
}

voidpf HeapAlloc(voidpf, uInt items, uInt size) { return std::calloc(items, size); }
void HeapFree(voidpf, voidpf p) { std::free(p); }

// One inflate state for a whole restore, reset for every block.
class TInflater {
public:
    ~TInflater() {
        if (ready_) inflateEnd(&zs_);
    }
    // Inflates in[0..len-1] into out (BackupBlockSize bytes) and returns
    // the output count. Ok is false when zlib cannot start, reports an
    // error or the stream does not end within the buffer; the count is
    // then what was inflated before that.
    int32_t Block(const uint8_t* in, int32_t len, uint8_t* out, bool& ok) {
        ok = false;
        if (!ready_) {
            zs_ = z_stream{};
            zs_.zalloc = HeapAlloc;
            zs_.zfree = HeapFree;
            if (inflateInit(&zs_) != Z_OK) return 0;
            ready_ = true;
        } else if (inflateReset(&zs_) != Z_OK) {
            return 0;
        }
        zs_.next_in = const_cast<Bytef*>(in);
        zs_.avail_in = static_cast<uInt>(len);
        zs_.next_out = out;
        zs_.avail_out = BackupBlockSize;
        ok = inflate(&zs_, Z_FINISH) == Z_STREAM_END;
        return static_cast<int32_t>(zs_.total_out);
    }

private:
    z_stream zs_{};
    bool ready_ = false;
};

}  // namespace

void SetBackupHooks(TBackupHooks hooks) { g_hooks = std::move(hooks); }

std::string BackupErrorText(int code) {
    switch (code) {
        case 1: return "Cannot read file";
        case 2: return "Overwriting file failed";
        case 3: return "Cannot read archive";
        case 4: return "Cannot write to archive";
        case 5: return "Invalid archive type";
        case 6: return "Compression error";
        case 7: return "Cannot create temporary file to save the file IDs";
        default: return "";
    }
}

std::string BackupFileNamePart(const std::string& path) {
    size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool BackupSameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

uint32_t ReadArchiveOffset(TStream& exe) {
    const int64_t size = exe.Size();
    uint8_t b[4];
    if (size < 4 || exe.Seek(size - 4, soBeginning) != size - 4 || exe.Read(b, 4) != 4)
        throw EBackupError("Cannot read archive");
    const uint32_t offset = b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
    if (int64_t(offset) >= size - 4) throw EBackupError("Cannot read archive");
    return offset;
}

// The cursor over the archive stream and the member readers of one restore.
class TBackupFile::TWalk {
public:
    TWalk(TBackupFile& owner, TStream& archive, TStream& out)
        : c_(owner), a_(archive), o_(out), outIsFile_(dynamic_cast<TFileStream*>(&out) != nullptr) {
        pos_ = a_.Position();
        end_ = a_.Size();
    }

    // Reads n bytes into to.
    void Read(void* to, int64_t n) {
        if (n < 0 || n > end_ - pos_) throw TDamaged{};
        if (readAhead_ && n <= BackupReadAhead) {
            std::memcpy(to, View(n), static_cast<size_t>(n));
            return;
        }
        uint8_t* dst = static_cast<uint8_t*>(to);
        const int64_t buffered = std::min(n, Buffered());
        std::memcpy(dst, c_.ahead_.get() + aheadAt_, static_cast<size_t>(buffered));
        aheadAt_ += buffered;
        pos_ += buffered;
        n -= buffered;
        if (n > 0 && a_.Read(dst + buffered, static_cast<int32_t>(n)) != n) throw TDamaged{};
        pos_ += n;
    }

    // The next n bytes (at most BackupReadAhead), read ahead in large pieces
    // so that a wanted member costs few stream calls and no extra copy.
    const uint8_t* View(int64_t n) {
        if (n < 0 || n > end_ - pos_ || n > BackupReadAhead) throw TDamaged{};
        uint8_t* ahead = c_.ahead_.get();
        if (Buffered() < n) {
            const int64_t kept = Buffered();
            std::memmove(ahead, ahead + aheadAt_, static_cast<size_t>(kept));
            aheadAt_ = 0;
            aheadEnd_ = kept;
            const int64_t want = std::min<int64_t>(BackupReadAhead - kept, end_ - (pos_ + kept));
            const int32_t got = a_.Read(ahead + kept, static_cast<int32_t>(want));
            if (got < n - kept) throw TDamaged{};
            aheadEnd_ += got;
        }
        const uint8_t* p = ahead + aheadAt_;
        aheadAt_ += n;
        pos_ += n;
        return p;
    }

    int32_t ReadInt32() {
        uint8_t b[4];
        Read(b, 4);
        return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24));
    }

    // Passes over n bytes: within what was read ahead, or by seeking.
    void Skip(int64_t n) {
        if (n < 0 || n > end_ - pos_) throw TDamaged{};
        if (n <= Buffered()) {
            aheadAt_ += n;
        } else {
            // The stream stands Buffered() bytes past pos_.
            const int64_t rest = n - Buffered();
            aheadAt_ = aheadEnd_ = 0;
            if (a_.Seek(rest, soCurrent) != pos_ + n) throw TDamaged{};
        }
        pos_ += n;
    }

    std::string ReadString(int32_t n) {
        if (n > end_ - pos_) throw TDamaged{};
        std::string s(static_cast<size_t>(n), '\0');
        Read(s.data(), n);
        return s;
    }

    void ReadMemberData(bool wanted) {
        char tag[4];
        Read(tag, 4);
        // The tag is text up to its first zero byte.
        size_t len = 0;
        while (len < 4 && tag[len] != 0) ++len;
        const std::string kind(tag, len);
        if (kind == "EC2")
            ReadZlibMember(wanted);
        else if (kind == "ECS")
            ReadLzrwMember(wanted);
        else
            throw EBackupError("Invalid archive type");
    }

private:
    // Reading ahead is on only inside the wanted member: members passed
    // over are sought past, not read.
    struct TReadAhead {
        TReadAhead(TWalk& w, bool on) : walk(w), was(w.readAhead_) { w.readAhead_ = on; }
        ~TReadAhead() { walk.readAhead_ = was; }
        TWalk& walk;
        bool was;
    };

    int64_t Buffered() const { return aheadEnd_ - aheadAt_; }

    void Fail(int code) {
        if (c_.errorCode_ == 0) c_.errorCode_ = code;
        c_.continueFlag_ = false;
    }

    void AfterBlock(bool counted, int64_t produced) {
        if (g_hooks.ProcessMessages) g_hooks.ProcessMessages();
        if (!counted) return;
        c_.bytesDone_ += produced;
        if (!c_.OnProgress) return;
        const int64_t total = c_.totalSize_;
        int64_t percent = total > 0 ? c_.bytesDone_ * 100 / total : 100;
        percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
        bool go = c_.continueFlag_;
        c_.OnProgress(&c_, c_.currentFileName_, static_cast<TPercentage>(percent), go);
        // A handler may stop the restore, not resume one stopped by an error.
        c_.continueFlag_ = c_.continueFlag_ && go;
    }

    void ReadZlibMember(bool wanted) {
        TReadAhead mode(*this, wanted);
        uint8_t* out = c_.out_.get();
        int32_t length;
        do {
            length = ReadInt32();
            int64_t produced = 0;
            if (length != 0) {
                const int64_t n = length < 0 ? -int64_t(length) : length;
                if (n > BackupBlockSize) throw TDamaged{};
                if (!wanted) {
                    Skip(n);
                    produced = BackupBlockSize;
                } else {
                    const uint8_t* in = View(n);
                    if (length < 0) {
                        o_.WriteBuffer(in, static_cast<int32_t>(n));
                        produced = n;
                    } else {
                        bool ok = false;
                        const int32_t got = inflater_.Block(in, static_cast<int32_t>(n), out, ok);
                        if (!ok) Fail(6);
                        // What was inflated goes out even when the block
                        // fails; the result tells callers not to use it.
                        o_.WriteBuffer(out, got);
                        produced = got;
                    }
                }
            }
            AfterBlock(outIsFile_, produced);
        } while (length != 0 && c_.continueFlag_);
    }

    void ReadLzrwMember(bool wanted) {
        TReadAhead mode(*this, wanted);
        uint8_t* in = c_.in_.get();
        uint8_t* out = c_.out_.get();
        int64_t remaining = ReadInt32();
        while (remaining > 0 && c_.continueFlag_) {
            const int32_t n = ReadInt32();
            if (n < 0 || n > LzrwBufferSize) throw TDamaged{};
            // Read through, not sought past, also when not wanted.
            const uint8_t* chunk = in;
            if (wanted)
                chunk = View(n);
            else
                Read(in, n);
            int64_t produced = 0;
            if (wanted) {
                bool ok = false;
                const uint16_t got = LzrwDecompress(chunk, out, static_cast<uint16_t>(n), ok);
                if (!ok) {
                    Fail(6);
                } else {
                    o_.WriteBuffer(out, got);
                    produced = got;
                }
            }
            remaining -= int64_t(n) + 4;
            AfterBlock(true, produced);
        }
    }

    TBackupFile& c_;
    TStream& a_;
    TStream& o_;
    const bool outIsFile_;
    int64_t pos_ = 0;  // archive position of the next byte the walk takes
    int64_t end_ = 0;
    // c_.ahead_[aheadAt_ .. aheadEnd_) lies ahead of pos_; the stream itself
    // stands at pos_ + Buffered().
    int64_t aheadAt_ = 0;
    int64_t aheadEnd_ = 0;
    bool readAhead_ = false;
    TInflater inflater_;
};

TBackupFile::TBackupFile(TComponent* owner) : TComponent(owner) {}

TBackupFile::~TBackupFile() = default;

void TBackupFile::SetBackupMode(TBackupMode mode) {
    backupMode_ = mode;
    if (mode == bmIncremental) SetArchiveFlag = true;
}

void TBackupFile::ReportError(int code) {
    const std::string text = BackupErrorText(code);
    if (OnError)
        OnError(this, code, text);
    else if (g_hooks.ShowErrorBox)
        g_hooks.ShowErrorBox(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

bool TBackupFile::RestoreFileToStream(TStream& ArchiveStream, TStream& OutStream,
                                      const std::string& FileName) {
    if (busy_) return false;
    errorCode_ = 0;
    membersRead_ = 0;
    continueFlag_ = true;
    busy_ = true;
    struct TBusyGuard {
        bool& busy;
        ~TBusyGuard() { busy = false; }
    } guard{busy_};

    // Each buffer serves both member kinds, so it takes the larger size.
    if (!in_) {
        in_.reset(new uint8_t[LzrwBufferSize]);
        out_.reset(new uint8_t[LzrwBufferSize]);
        ahead_.reset(new uint8_t[BackupReadAhead]);
    }

    TWalk walk(*this, ArchiveStream, OutStream);
    try {
        const int32_t titleLength = walk.ReadInt32();
        if (titleLength < 0) throw TDamaged{};
        walk.Skip(titleLength);
        totalSize_ = walk.ReadInt32();
        fileCount_ = walk.ReadInt32();
    } catch (const TDamaged&) {
        throw EBackupError("Cannot read archive");
    }
    bytesDone_ = 0;

    const std::string wanted = LowerAscii(BackupFileNamePart(FileName));
    bool found = false;
    for (;;) {
        int32_t nameLength = 0;
        std::string stored;
        try {
            nameLength = walk.ReadInt32();
            if (nameLength > 0) {
                stored = walk.ReadString(nameLength);
                walk.ReadInt32();  // FileTime: not used when restoring
            }
        } catch (const TDamaged&) {
            // The archive ends before an entry head or the end marker: the
            // stream's read error goes to the caller, as for any stream
            // that runs out under ReadBuffer; nothing is reported.
            throw EStreamError("Stream read error");
        }
        if (nameLength == 0) break;
        if (nameLength > 0) {
            currentFileName_ = BackupFileNamePart(stored);
            try {
                OutStream.SetPosition(0);
                found = LowerAscii(currentFileName_) == wanted;
                walk.ReadMemberData(found);
                ++membersRead_;
            } catch (...) {
                if (errorCode_ == 0) errorCode_ = 1;
                continueFlag_ = false;
            }
        }
        if (found || !continueFlag_) break;
    }

    const bool result = errorCode_ == 0 && continueFlag_ && found;
    busy_ = false;
    if (errorCode_ != 0) ReportError(errorCode_);
    return result;
}
