// backup: the archive appended to a duoleaf executable and the restore of
// one stored file by its name.
//
// Layout (little-endian): the executable's last 4 bytes give the archive's
// offset. The archive is a header (int32 title length, title, int32
// TotalSize, int32 FileCount), then entries (int32 NameLength, stored name,
// uint32 DOS file time, 4-byte kind tag "EC2\0" or "ECS\0", member data),
// then an int32 0. A negative NameLength is a 4-byte filler. "EC2" data is
// a run of int32-counted blocks (positive: one zlib stream of at most 16384
// output bytes; negative: that many bytes stored as they are; 0: end).
// "ECS" data is an int32 byte count followed by int32-counted LZRW1-KH
// chunks (see LZRW1KH.h).
//
// There is no directory: every restore walks the archive from its header
// (archive_walk.h) and passes over the members before the wanted one, zlib
// members by seeking past their blocks, LZRW1-KH members by reading their
// chunks. The walk keeps fixed-size buffers, so memory does not grow with
// the file.
//
// Damaged archives are reported, never trusted: a count that reaches past
// the archive or past its buffer, a zlib block that does not end within
// 16384 output bytes and a malformed chunk all end the restore with an
// error, without reading or writing outside a buffer. An archive cut off
// between members (no end marker) raises the stream's read error instead.
//
// duoleaf/archive uses base/ and zlib only; duoleaf/app restores through
// it and tools/duoleaf-pack lists and verifies books with its walk.
#pragma once

#include "base/Classes.h"
#include "duoleaf/archive/archive_walk.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// Raised with "Cannot read archive" when the archive header cannot be read
// (and by ReadArchiveOffset when an executable carries no archive).
class EBackupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The two places where the component meets the window system. The Win32
// program sets its message pump and a modal error box with one OK button;
// without hooks nothing is pumped and errors go to standard error.
struct TBackupHooks {
    std::function<void()> ProcessMessages;
    std::function<void(const std::string& text)> ShowErrorBox;
};
void SetBackupHooks(TBackupHooks hooks);

enum TBackupMode { bmAll, bmIncremental };
enum TCompressionLevel { clFastest, clNone, clDefault, clMax };
enum TRestoreMode { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };
using TPercentage = int; // 0 to 100

using TProgressEvent = std::function<void(TObject* Sender, const std::string& Filename,
                                          TPercentage Percent, bool& Continue)>;
using TNeedDiskEvent = std::function<void(TObject* Sender, uint16_t DiskID, bool& Continue)>;
using TRestoreFileEvent =
    std::function<void(TObject* Sender, const std::string& Filename, int FA, bool& DoRestore)>;
using TBackupErrorEvent =
    std::function<void(TObject* Sender, int Error, const std::string& ErrString)>;

// The component's error texts: 1 "Cannot read file", 2 "Overwriting file
// failed", 3 "Cannot read archive", 4 "Cannot write to archive", 5 "Invalid
// archive type", 6 "Compression error", 7 "Cannot create temporary file to
// save the file IDs"; an empty text for any other code.
std::string BackupErrorText(int code);

// The file-name part of a stored or requested name: what follows its last
// backslash or colon (a forward slash is no separator).
std::string BackupFileNamePart(const std::string& path);

// True when the two names match as the archive compares them: equal after
// lower-casing A to Z only.
bool BackupSameName(const std::string& a, const std::string& b);

// Reads the archive offset from the executable's last 4 bytes. Throws
// EBackupError("Cannot read archive") when the stream is shorter than 4
// bytes or the offset is at or past the start of those 4 bytes (no archive
// is appended).
uint32_t ReadArchiveOffset(TStream& exe);

class TBackupFile : public TComponent {
  public:
    explicit TBackupFile(TComponent* owner = nullptr);
    ~TBackupFile() override;
    TBackupFile(const TBackupFile&) = delete;
    TBackupFile& operator=(const TBackupFile&) = delete;

    // Restores the first member whose file name matches the file-name part
    // of FileName (ASCII case-insensitive) into OutStream, from position 0;
    // OutStream is not emptied first. ArchiveStream must be positioned at
    // the archive's first byte; where it stands afterwards is unspecified,
    // so callers seek it before every call.
    //
    // Returns true only when such a member was found and restored without
    // error. A file that is not in the archive returns false silently; a
    // damaged member or archive ends the walk with error 1 ("Cannot read
    // file") or 6 ("Compression error"), which is reported through OnError
    // or, without one, the error box, before false is returned. Whatever
    // OutStream received before a failure stays in it.
    //
    // Throws EBackupError("Cannot read archive") when the header cannot be
    // read, and EStreamError("Stream read error") when the archive ends
    // before an entry head (name length, stored name, file time) or the end
    // marker could be read; neither is reported. While a restore is running (the hooks let window
    // messages run between blocks), a further call returns false at once and touches neither stream
    // nor the running restore's state.
    bool RestoreFileToStream(TStream& ArchiveStream, TStream& OutStream,
                             const std::string& FileName);

    // Published settings. Only OnProgress and OnError take part in a
    // restore; the others belong to archive writing and are kept as set.
    std::string Version() const { return "3.00"; }
    void SetVersion(const std::string&) {}
    TBackupMode BackupMode() const { return backupMode_; }
    // bmIncremental also sets SetArchiveFlag.
    void SetBackupMode(TBackupMode mode);
    std::string BackupTitle;
    TCompressionLevel CompressionLevel = clFastest;
    TRestoreMode RestoreMode = rmAll;
    int MaxSize = 0;
    bool SetArchiveFlag = false;
    bool RestoreFullPath = false;
    bool SaveFileID = false;
    // Percent is BytesDone x 100 div TotalSize, kept within 0 to 100 (100
    // when TotalSize is 0 or less). Called after every zlib block (and a
    // zlib member's end marker) only when OutStream is a TFileStream, after
    // every LZRW1-KH chunk always. Window messages run at the same points,
    // whatever OutStream is.
    TProgressEvent OnProgress;
    TNeedDiskEvent OnNeedDisk;
    TRestoreFileEvent OnRestoreFile;
    TBackupErrorEvent OnError;

    // State of the running or the last restore.
    const std::string& CurrentFileName() const { return currentFileName_; }
    int32_t TotalSize() const { return totalSize_; }
    int32_t FileCount() const { return fileCount_; }
    int64_t BytesDone() const { return bytesDone_; }
    int32_t ErrorCode() const { return errorCode_; }
    bool ContinueFlag() const { return continueFlag_; }
    bool Busy() const { return busy_; }
    int32_t MembersRead() const { return membersRead_; }

  private:
    class TMemberRestore;
    void ReportError(int code);

    TBackupMode backupMode_ = bmAll;
    std::string currentFileName_;
    int32_t totalSize_ = 0;
    int32_t fileCount_ = 0;
    int64_t bytesDone_ = 0;
    int32_t errorCode_ = 0;
    bool continueFlag_ = true;
    bool busy_ = false;
    int32_t membersRead_ = 0;
    // Block and read-ahead buffers, allocated on the first restore and kept.
    std::unique_ptr<uint8_t[]> in_, out_, ahead_;
};
