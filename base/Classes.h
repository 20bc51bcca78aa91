// The classes the form toolkit's users share: objects and components, byte
// streams over files and memory, and string lists. The archive, the HTML
// viewer, the forms layer and the tools all take these types, so they sit
// in the bottom layer, free of any window-system code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

class TObject {
  public:
    virtual ~TObject() = default;
};

// A component has an owner and a name; nothing else is needed here.
class TComponent : public TObject {
  public:
    explicit TComponent(TComponent* owner = nullptr) : Owner(owner) {}
    TComponent* Owner;
    std::string Name;
};

// Raised by ReadBuffer/WriteBuffer and by streams that cannot be opened.
class EStreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A seekable byte stream. Read and Write move up to count bytes and return
// how many moved; ReadBuffer and WriteBuffer move exactly count bytes or
// throw EStreamError.
class TStream : public TObject {
  public:
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // Returns the new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size();
    virtual void SetSize(int64_t size) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t p) { Seek(p, soBeginning); }
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
    // Copies count bytes from source's position (count 0: all of source,
    // from its start). Returns the bytes copied.
    int64_t CopyFrom(TStream& source, int64_t count);
};

enum TFileMode { fmOpenRead, fmOpenReadWrite, fmCreate };

// A stream over a disk file (ANSI file name).
class TFileStream : public TStream {
  public:
    // Throws EStreamError("Cannot open file \"name\"...") when it fails.
    TFileStream(const std::string& fileName, TFileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    const std::string& FileName() const { return fileName_; }

    // Writes what is buffered and the system's cache of the file to the
    // disk. Throws EStreamError("Cannot write file \"name\": reason").
    void FlushToDisk();
    // Closes the file, reporting what the close found (a write that failed
    // late, a full disk) as FlushToDisk does. Later calls do nothing.
    void Close();
    // The system's reason for the last Read, Write or Seek that fell short,
    // or "" when none did.
    const std::string& LastError() const { return lastError_; }

  private:
    void Failed(const char* what);

    std::FILE* file_ = nullptr;
    std::string fileName_;
    std::string lastError_;
};

// A growable stream in memory. Seeking past the end is allowed; a write
// there fills the gap with zeros.
class TMemoryStream : public TStream {
  public:
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    void SetSize(int64_t size) override;

    void Clear();
    uint8_t* Memory() { return data_.data(); }
    const uint8_t* Memory() const { return data_.data(); }
    // Replaces the contents with all of source (from its start).
    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& target) const;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

  private:
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
};

// An ordered list of single-byte strings. Text splits at CR LF, a lone CR
// or a lone LF, and joins with CR LF.
class TStringList : public TObject {
  public:
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int i) const { return lines_.at(i); }
    std::string& operator[](int i) { return lines_.at(i); }
    int Add(const std::string& s);
    void Insert(int index, const std::string& s);
    void Delete(int index);
    void Clear() { lines_.clear(); }
    // Index of the first line equal to s (ASCII case-insensitive), or -1.
    int IndexOf(const std::string& s) const;

    std::string Text() const;
    void SetText(const std::string& text);
    // Reads the stream from its position to its end as text.
    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& target) const;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};
