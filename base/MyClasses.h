// The reader's byte streams and its record reader.
//
// Every byte of a book moves through TFile: a disk file, a growable memory
// buffer, or a fixed memory block owned by someone else (the executable's
// mapped resource). Positions and sizes are int32 byte counts; there is no
// buffering of our own. Unlike a raw memory copy, the memory streams never
// touch bytes outside their data: a read past the end returns fewer bytes,
// as a disk file does, and that short count is how a damaged book is noticed.
//
// Records are read through TReader, one cursor over a stream that knows how
// much is left and fails a record with EBookError, the one error type the
// loader lets out.
//
// Portable; the directory search behind FileExists and the cutting of an
// open file are in MyClasses_win.cpp and MyClasses_posix.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A book (or one of its blocks) cannot be read. The message says what is
// wrong and where (offset, block or entry).
class EBookError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Memory ran out while the book was read: the data itself may be sound.
// The message still says where.
class EBookMemory : public EBookError {
  public:
    using EBookError::EBookError;
};

// Abstract stream. Virtual operations in slot order: GetSize, SetSize,
// GetPosition, Seek, Write, Read, Close. Streams are owned through
// std::unique_ptr; destroying one closes it first. Close releases what the
// stream holds (its file, its data) but leaves freeing the object to its
// owner, so closing early and then destroying is safe.
class TFile {
  public:
    TFile() = default;
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    virtual int32_t GetSize() = 0;
    // Base step: a position beyond the (new) size moves back to the size.
    virtual void SetSize(int32_t NewSize);
    virtual int32_t GetPosition() = 0;
    // Base: does nothing.
    virtual void Seek(int32_t Position);
    // Base: does nothing.
    virtual void Write(const void* Buffer, int32_t Count);
    // Returns the number of bytes read (0 to Count). Base: 0.
    virtual int32_t Read(void* Buffer, int32_t Count);
    // Base: nothing to release.
    virtual void Close();
    virtual ~TFile() = default;
};

// A disk file opened for reading and writing. Raises nothing: a file that
// cannot be created, opened, read or written makes the operation a no-op
// and Read return 0.
class TDiskFile : public TFile {
  public:
    // Creates Name empty (replacing any file of that name); position 0.
    static std::unique_ptr<TDiskFile> CreateNew(const std::string& Name);
    // Opens an existing Name for reading and writing at position 0; when
    // FileExists(Name) is false, behaves as CreateNew.
    static std::unique_ptr<TDiskFile> Open(const std::string& Name);
    // Opens an existing Name for reading only (a book on a read-only medium
    // must still load); never creates a file. nullptr when it cannot.
    static std::unique_ptr<TDiskFile> OpenReadOnly(const std::string& Name);
    ~TDiskFile() override;

    int32_t GetSize() override;
    // Smaller than the size: seeks to NewSize and cuts the file there.
    // Equal: base step only. Larger: nothing at all.
    void SetSize(int32_t NewSize) override;
    int32_t GetPosition() override;
    void Seek(int32_t Position) override;
    void Write(const void* Buffer, int32_t Count) override;
    int32_t Read(void* Buffer, int32_t Count) override;
    // Closes the file; every later operation is a no-op.
    void Close() override;

    bool IsOpen() const { return Handle != nullptr; }

  private:
    TDiskFile(std::FILE* Handle, std::string Name) : Handle(Handle), Name(std::move(Name)) {}
    std::FILE* Handle;
    std::string Name;
};

// A growable memory buffer. Data's length is the stream's size.
class TMemFile : public TFile {
  public:
    TMemFile() = default;
    // Empty data, position 0.
    static std::unique_ptr<TMemFile> Create() { return std::make_unique<TMemFile>(); }

    int32_t GetSize() override;
    // Length becomes NewSize (new bytes are zero; negative counts as 0),
    // then the base step.
    void SetSize(int32_t NewSize) override;
    int32_t GetPosition() override { return Position; }
    // Any position is accepted; reads and writes check it.
    void Seek(int32_t NewPosition) override { Position = NewPosition; }
    // Grows the data to exactly Position + Count when that passes the end
    // (a gap before Position is zero-filled). Nothing for a negative
    // position or count, or a size beyond int32.
    void Write(const void* Buffer, int32_t Count) override;
    // Copies min(Count, bytes left) bytes; the position advances by that.
    int32_t Read(void* Buffer, int32_t Count) override;
    // Releases the data: empty, position 0.
    void Close() override;

    std::vector<uint8_t> Data;
    int32_t Position = 0;
};

// A stream over a fixed block of memory owned by its creator, which must
// outlive the stream. The block is never freed or resized.
class TPtrFile : public TFile {
  public:
    // A Size of 0 is stored as -1: the creator gave no size and vouches
    // for every read and write itself, so they are not bounded (the record
    // reader TReader sees no bytes left in such a stream and reads none).
    // With a size, reads and writes stop at the end of the block. A stream
    // over const memory (a mapped resource) is read-only: its Write does
    // nothing. A null Block reads and writes nothing.
    TPtrFile(void* Block, int32_t Size);
    TPtrFile(const void* Block, int32_t Size);
    static std::unique_ptr<TPtrFile> Create(void* Block, int32_t Size) {
        return std::make_unique<TPtrFile>(Block, Size);
    }
    static std::unique_ptr<TPtrFile> Create(const void* Block, int32_t Size) {
        return std::make_unique<TPtrFile>(Block, Size);
    }

    int32_t GetSize() override { return Size; }
    // Stores NewSize as the size; the position is left alone. The block is
    // not grown: reads and writes still stop at the end of the block given
    // to the constructor.
    void SetSize(int32_t NewSize) override { Size = NewSize; }
    int32_t GetPosition() override { return Position; }
    void Seek(int32_t NewPosition) override { Position = NewPosition; }
    // Copies at most up to the end of the block; never past it.
    void Write(const void* Buffer, int32_t Count) override;
    // Copies min(Count, bytes left in the block).
    int32_t Read(void* Buffer, int32_t Count) override;

    // The bytes from the position to the end of the block (nullptr, 0 when
    // none, or when the stream has no size): lets a reader use the block
    // in place without a copy.
    const uint8_t* Peek(int32_t& Available) const;

    uint8_t* Block;
    int32_t Position = 0;
    int32_t Size;

  private:
    int32_t Limit;          // bytes of the block that exist, whatever Size says
    bool Unbounded = false; // created without a size
    bool ReadOnly = false;
};

// Reads little-endian records from a stream, failing cleanly. Every read
// that cannot be satisfied from what is left throws EBookError naming
// What (the block being read), the field and the offset.
class TReader {
  public:
    TReader(TFile& Stream, std::string What) : Stream(Stream), What(std::move(What)) {}

    // Bytes from the position to the end of the stream (0 when beyond).
    int32_t Remaining();
    int32_t Position() { return Stream.GetPosition(); }

    void Bytes(void* Buffer, int32_t Count, const char* Field);
    uint8_t UInt8(const char* Field);
    uint16_t UInt16(const char* Field);
    int32_t Int32(const char* Field);
    // An int32 length, then that many bytes. A negative length, or one
    // longer than what is left, is an error.
    std::string CountedString(const char* Field);
    // An int32 count of records that take at least RecordBytes each; a
    // negative count, or one that cannot fit in what is left, is an error.
    int32_t Count(const char* Field, int32_t RecordBytes);

    // Throws EBookError "<What>: <Message> at offset <Offset>".
    [[noreturn]] void Fail(const std::string& Message, int64_t Offset);
    [[noreturn]] void Fail(const std::string& Message) { Fail(Message, Stream.GetPosition()); }

    TFile& Stream;
    std::string What;
};

// True when a directory search for Name finds an entry (a file or a
// directory).
bool FileExists(const std::string& Name);
