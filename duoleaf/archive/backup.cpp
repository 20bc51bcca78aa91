// backup: the restore over the archive walk (layout in backup.h).
//
// The walk (archive_walk.h) reads every byte through one bounded cursor,
// so a count that points past the data fails the member before anything
// is allocated, read or skipped; this file turns what it hands out into
// the restore's output, events and error codes. A zlib block is accepted
// only when its stream ends within the 16384-byte output buffer: one
// inflate call that merely returns without an error can leave a block cut
// short.
#include "duoleaf/archive/backup.h"

#include "base/ascii.h"
#include "base/littleendian.h"
#include "duoleaf/archive/LZRW1KH.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

TBackupHooks g_hooks;

voidpf HeapAlloc(voidpf, uInt items, uInt size) {
    return std::calloc(items, size);
}
void HeapFree(voidpf, voidpf p) {
    std::free(p);
}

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

} // namespace

void SetBackupHooks(TBackupHooks hooks) {
    g_hooks = std::move(hooks);
}

std::string BackupErrorText(int code) {
    switch (code) {
    case 1:
        return "Cannot read file";
    case 2:
        return "Overwriting file failed";
    case 3:
        return "Cannot read archive";
    case 4:
        return "Cannot write to archive";
    case 5:
        return "Invalid archive type";
    case 6:
        return "Compression error";
    case 7:
        return "Cannot create temporary file to save the file IDs";
    default:
        return "";
    }
}

std::string BackupFileNamePart(const std::string& path) {
    size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool BackupSameName(const std::string& a, const std::string& b) {
    return SameTextAscii(a, b);
}

uint32_t ReadArchiveOffset(TStream& exe) {
    const int64_t size = exe.Size();
    uint8_t b[4];
    if (size < 4 || exe.Seek(size - 4, soBeginning) != size - 4 || exe.Read(b, 4) != 4)
        throw EBackupError("Cannot read archive");
    const uint32_t offset = GetLE32(b);
    if (int64_t(offset) >= size - 4) throw EBackupError("Cannot read archive");
    return offset;
}

// One member's data, written into the output as the walk hands it out, with
// the progress, message and error rules of the restore.
class TBackupFile::TMemberRestore {
  public:
    TMemberRestore(TBackupFile& owner, TStream& out)
        : c_(owner), o_(out), outIsFile_(dynamic_cast<TFileStream*>(&out) != nullptr) {}

    // Goes through the member whose kind tag the walk has read, to its end
    // or until the restore stops.
    void Member(TArchiveWalk& walk, bool wanted) {
        uint8_t* out = c_.out_.get();
        TMemberBlock b;
        while (c_.continueFlag_ && walk.NextBlock(b)) {
            int64_t produced = 0;
            // zlib members count into the progress only for file streams.
            bool counted = outIsFile_;
            switch (b.Kind) {
            case bkEnd:
                break;
            case bkStored:
                if (!wanted) {
                    produced = BackupBlockSize;
                } else {
                    o_.WriteBuffer(b.Data, b.Length);
                    produced = b.Length;
                }
                break;
            case bkZlib:
                if (!wanted) {
                    produced = BackupBlockSize;
                } else {
                    bool ok = false;
                    const int32_t got = inflater_.Block(b.Data, b.Length, out, ok);
                    if (!ok) Fail(6);
                    // What was inflated goes out even when the block
                    // fails; the result tells callers not to use it.
                    o_.WriteBuffer(out, got);
                    produced = got;
                }
                break;
            case bkLzrw:
                counted = true;
                if (wanted) {
                    bool ok = false;
                    const uint16_t got =
                        LzrwDecompress(b.Data, out, static_cast<uint16_t>(b.Length), ok);
                    if (!ok) {
                        Fail(6);
                    } else {
                        o_.WriteBuffer(out, got);
                        produced = got;
                    }
                }
                break;
            }
            AfterBlock(counted, produced);
        }
    }

  private:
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

    TBackupFile& c_;
    TStream& o_;
    const bool outIsFile_;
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

    TArchiveWalk walk(ArchiveStream, ahead_.get(), in_.get());
    try {
        const TArchiveHeader header = walk.ReadHeader();
        totalSize_ = header.TotalSize;
        fileCount_ = header.FileCount;
    } catch (const EArchiveDamage&) {
        throw EBackupError("Cannot read archive");
    }
    bytesDone_ = 0;

    const std::string wanted = BackupFileNamePart(FileName);
    TMemberRestore restore(*this, OutStream);
    bool found = false;
    for (;;) {
        bool more = false;
        try {
            more = walk.NextEntry();
        } catch (const EArchiveDamage&) {
            // The archive ends before an entry head or the end marker: the
            // stream's read error goes to the caller, as for any stream
            // that runs out under ReadBuffer; nothing is reported.
            throw EStreamError("Stream read error");
        }
        if (!more) break;
        currentFileName_ = BackupFileNamePart(walk.Entry().StoredName);
        try {
            OutStream.SetPosition(0);
            found = BackupSameName(currentFileName_, wanted);
            walk.BeginMember(found);
            restore.Member(walk, found);
            ++membersRead_;
        } catch (...) {
            // Any failure inside a member, the output's own included, is
            // the component's error 1.
            if (errorCode_ == 0) errorCode_ = 1;
            continueFlag_ = false;
        }
        if (found || !continueFlag_) break;
    }

    const bool result = errorCode_ == 0 && continueFlag_ && found;
    busy_ = false;
    if (errorCode_ != 0) ReportError(errorCode_);
    return result;
}
