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

namespace {

// Reads n bytes at at, or fails.
bool ReadAt(TStream& s, int64_t size, int64_t at, uint8_t* to, int32_t n) {
    return at >= 0 && at <= size - n && s.Seek(at, soBeginning) == at && s.Read(to, n) == n;
}

} // namespace

int64_t CertificateTableStart(TStream& exe) {
    const int64_t size = exe.Size();
    uint8_t b[8];
    // The DOS header's "MZ" and where the PE header starts.
    if (!ReadAt(exe, size, 0, b, 2) || b[0] != 'M' || b[1] != 'Z') return -1;
    if (!ReadAt(exe, size, 0x3C, b, 4)) return -1;
    const int64_t pe = GetLE32(b);
    // "PE\0\0", then the file header, whose last but one field is the
    // optional header's size.
    if (!ReadAt(exe, size, pe, b, 4) || b[0] != 'P' || b[1] != 'E' || b[2] != 0 || b[3] != 0)
        return -1;
    if (!ReadAt(exe, size, pe + 20, b, 2)) return -1;
    const int64_t optionalSize = GetLE16(b);
    const int64_t optional = pe + 24;
    if (!ReadAt(exe, size, optional, b, 2)) return -1;
    // The directory count and the directories stand later in PE32+.
    const uint16_t magic = GetLE16(b);
    const int64_t counted = magic == 0x10B ? 92 : magic == 0x20B ? 108 : -1;
    if (counted < 0 || !ReadAt(exe, size, optional + counted, b, 4)) return -1;
    const uint32_t directories = GetLE32(b);
    const int64_t security = optional + counted + 4 + int64_t{4} * 8; // the fifth directory
    if (directories < 5 || security + 8 > optional + optionalSize) return -1;
    if (!ReadAt(exe, size, security, b, 8)) return -1;
    // Its address is a file offset, not one in memory.
    const int64_t table = GetLE32(b), length = GetLE32(b + 4);
    if (length == 0 || table < 4 || table + length != size) return -1;
    return table;
}

uint32_t ReadArchiveOffset(TStream& exe) {
    const int64_t size = exe.Size();
    // A signature appended to the book sits after the offset.
    const int64_t table = size >= 4 ? CertificateTableStart(exe) : -1;
    const int64_t end = table >= 0 ? table : size;
    uint8_t b[4];
    if (end < 4 || !ReadAt(exe, size, end - 4, b, 4)) throw EBackupError("Cannot read archive");
    const uint32_t offset = GetLE32(b);
    if (int64_t(offset) >= end - 4) throw EBackupError("Cannot read archive");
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
        if (counted) c_.Progress(produced);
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

void TBackupFile::Progress(int64_t produced) {
    bytesDone_ += produced;
    if (!OnProgress) return;
    const int64_t total = totalSize_;
    int64_t percent = total > 0 ? bytesDone_ * 100 / total : 100;
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    bool go = continueFlag_;
    OnProgress(this, currentFileName_, static_cast<TPercentage>(percent), go);
    // A handler may stop the restore, not resume one stopped by an error.
    continueFlag_ = continueFlag_ && go;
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

    bool found = false;
    if (!UseMemberIndex || !RestoreThroughIndex(ArchiveStream, OutStream, FileName, found))
        found = RestoreByWalk(ArchiveStream, OutStream, FileName);

    const bool result = errorCode_ == 0 && continueFlag_ && found;
    busy_ = false;
    if (errorCode_ != 0) ReportError(errorCode_);
    return result;
}

bool TBackupFile::RestoreByWalk(TStream& ArchiveStream, TStream& OutStream,
                                const std::string& FileName) {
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
    return found;
}

bool TBackupFile::ReplayPassedOver(const TIndexedMember& m, bool outIsFile, TStream& OutStream,
                                   bool first) {
    currentFileName_ = m.FileName;
    try {
        // The walk rewinds the output at every member; once is the same.
        if (first) OutStream.SetPosition(0);
    } catch (...) {
        if (errorCode_ == 0) errorCode_ = 1;
        continueFlag_ = false;
        return false;
    }
    // Passed over, a zlib block counts 16384 bytes (into file streams
    // only) and a zlib member's end or a chunk none.
    if (!m.Lzrw && !outIsFile) return true;
    if (!OnProgress) {
        if (!m.Lzrw) bytesDone_ += int64_t{BackupBlockSize} * m.Blocks;
        return true;
    }
    const int events = m.Blocks + (m.Damaged || m.Lzrw ? 0 : 1);
    for (int i = 0; i < events && continueFlag_; ++i)
        Progress(m.Lzrw || i >= m.Blocks ? 0 : BackupBlockSize);
    return true;
}

bool TBackupFile::RestoreThroughIndex(TStream& ArchiveStream, TStream& OutStream,
                                      const std::string& FileName, bool& found) {
    const int64_t start = ArchiveStream.Position();
    const int64_t size = ArchiveStream.Size();
    TArchiveWalk walk(ArchiveStream, ahead_.get(), in_.get());
    TArchiveHeader header;
    int at = -1;
    try {
        if (!index_ || !index_->For(&ArchiveStream, start, size))
            index_ = std::make_unique<TMemberIndex>(&ArchiveStream, start, size);
        if (!index_->Header(walk, header)) throw EBackupError("Cannot read archive");
        at = index_->Find(walk, LowerCaseAscii(BackupFileNamePart(FileName)));
    } catch (const EBackupError&) {
        throw;
    } catch (...) {
        // Out of memory or a stream that threw: the index cannot be
        // trusted, and the walk from the header gives the answer.
        index_.reset();
        ArchiveStream.SetPosition(start);
        return false;
    }
    totalSize_ = header.TotalSize;
    fileCount_ = header.FileCount;
    bytesDone_ = 0;

    const std::vector<TIndexedMember>& members = index_->Members();
    const bool outIsFile = dynamic_cast<TFileStream*>(&OutStream) != nullptr;
    const int before = at >= 0 ? at : static_cast<int>(members.size());
    if (!OnProgress && before > 0) {
        // No event to give per member: what the walk sums up, at once, so
        // that a request costs the same wherever its member lies.
        currentFileName_ = members[0].FileName;
        try {
            OutStream.SetPosition(0);
        } catch (...) {
            if (errorCode_ == 0) errorCode_ = 1;
            continueFlag_ = false;
            return true;
        }
        currentFileName_ = members[static_cast<size_t>(before - 1)].FileName;
        if (outIsFile) bytesDone_ += index_->ZlibBytesBefore(before);
        membersRead_ = before;
        if (members[static_cast<size_t>(before - 1)].Damaged) {
            // The walk stops inside it (only the last member can be so).
            --membersRead_;
            errorCode_ = 1;
            continueFlag_ = false;
            return true;
        }
    }
    // The members a walk from the header passes over before it stops.
    for (int i = 0; OnProgress && i < before; ++i) {
        const TIndexedMember& m = members[static_cast<size_t>(i)];
        // Its blocks up to its end, or for a damaged one up to the damage.
        if (!ReplayPassedOver(m, outIsFile, OutStream, i == 0)) return true;
        if (!continueFlag_) {
            // A progress handler stopped the walk inside this member.
            ++membersRead_;
            return true;
        }
        if (m.Damaged) {
            errorCode_ = 1;
            continueFlag_ = false;
            return true;
        }
        ++membersRead_;
    }
    if (at < 0) {
        if (index_->End() == ieHeadCut) throw EStreamError("Stream read error");
        return true;
    }
    // The member asked for, unpacked as the walk unpacks it.
    const TIndexedMember& m = members[static_cast<size_t>(at)];
    currentFileName_ = m.FileName;
    found = true;
    TMemberRestore restore(*this, OutStream);
    try {
        OutStream.SetPosition(0);
        walk.MoveTo(m.TagOffset);
        walk.BeginMember(true);
        restore.Member(walk, true);
        ++membersRead_;
    } catch (...) {
        if (errorCode_ == 0) errorCode_ = 1;
        continueFlag_ = false;
    }
    return true;
}
