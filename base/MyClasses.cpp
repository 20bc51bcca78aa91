// Streams and the record reader; the file search and file cutting are in
// MyClasses_win.cpp and MyClasses_posix.cpp.
#include "base/MyClasses.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/littleendian.h"

// Cuts the open file F to Size bytes. Platform part.
bool TruncateFile(std::FILE* F, int32_t Size);

// Gives disk files, growable buffers and fixed blocks one set of stream operations, and decodes
// little-endian records on top of them. The streams answer trouble with short counts or by doing
// nothing; TReader turns that into EBookError. Its field readers all fetch through Bytes, which
// checks what is left before it reads. TDiskFile and TMemFile change their size first and then
// call the base SetSize, which corrects the position.
void TFile::SetSize(int32_t) {
    // Asks for the size actually reached instead of using the argument: after
    // TMemFile::SetSize(-5) the size is 0, and so is the position.
    const int32_t Size = GetSize();
    if (GetPosition() > Size) Seek(Size);
}
void TFile::Seek(int32_t) {}
void TFile::Write(const void*, int32_t) {}
int32_t TFile::Read(void*, int32_t) {
    return 0;
}
void TFile::Close() {}

// --- TDiskFile ---

std::unique_ptr<TDiskFile> TDiskFile::CreateNew(const std::string& Name) {
    // The constructor is private, so make_unique cannot reach it. A failed fopen still yields an
    // object, with a null Handle; callers test IsOpen, not the pointer.
    return std::unique_ptr<TDiskFile>(new TDiskFile(std::fopen(Name.c_str(), "w+b"), Name));
}

std::unique_ptr<TDiskFile> TDiskFile::Open(const std::string& Name) {
    if (!FileExists(Name)) return CreateNew(Name);
    return std::unique_ptr<TDiskFile>(new TDiskFile(std::fopen(Name.c_str(), "r+b"), Name));
}

std::unique_ptr<TDiskFile> TDiskFile::OpenReadOnly(const std::string& Name) {
    std::FILE* F = std::fopen(Name.c_str(), "rb");
    if (!F) return nullptr;
    return std::unique_ptr<TDiskFile>(new TDiskFile(F, Name));
}

TDiskFile::~TDiskFile() {
    TDiskFile::Close();
}

void TDiskFile::Close() {
    if (Handle) std::fclose(Handle);
    Handle = nullptr;
}

int32_t TDiskFile::GetSize() {
    if (!Handle) return 0;
    const long Here = std::ftell(Handle);
    if (std::fseek(Handle, 0, SEEK_END) != 0) return 0;
    const long End = std::ftell(Handle);
    std::fseek(Handle, Here, SEEK_SET);
    if (End < 0) return 0;
    // Where long has 64 bits, a size beyond int32 is reported as 2147483647 instead of wrapping to
    // a negative number.
    return int32_t(std::min<long>(End, std::numeric_limits<int32_t>::max()));
}

void TDiskFile::SetSize(int32_t NewSize) {
    if (!Handle || NewSize < 0) return;
    const int32_t Size = GetSize();
    if (NewSize < Size) {
        Seek(NewSize);
        // TruncateFile works on the descriptor beneath the FILE, so buffered bytes must go out
        // first; written after the cut, they could lengthen the file again.
        std::fflush(Handle);
        TruncateFile(Handle, NewSize);
    }
    if (NewSize <= Size) TFile::SetSize(NewSize);
}

int32_t TDiskFile::GetPosition() {
    if (!Handle) return 0;
    const long P = std::ftell(Handle);
    return P < 0 ? 0 : int32_t(std::min<long>(P, std::numeric_limits<int32_t>::max()));
}

void TDiskFile::Seek(int32_t Position) {
    if (Handle && Position >= 0) std::fseek(Handle, Position, SEEK_SET);
}

void TDiskFile::Write(const void* Buffer, int32_t Count) {
    if (!Handle || Count <= 0) return;
    // A read and a write in a row need a positioning call between them.
    std::fseek(Handle, 0, SEEK_CUR);
    std::fwrite(Buffer, 1, size_t(Count), Handle);
    std::fseek(Handle, 0, SEEK_CUR);
}

int32_t TDiskFile::Read(void* Buffer, int32_t Count) {
    if (!Handle || Count <= 0) return 0;
    std::fseek(Handle, 0, SEEK_CUR);
    return int32_t(std::fread(Buffer, 1, size_t(Count), Handle));
}

// --- TMemFile ---

int32_t TMemFile::GetSize() {
    return int32_t(std::min<size_t>(Data.size(), std::numeric_limits<int32_t>::max()));
}

void TMemFile::SetSize(int32_t NewSize) {
    Data.resize(size_t(std::max(NewSize, 0)));
    TFile::SetSize(NewSize);
}

void TMemFile::Write(const void* Buffer, int32_t Count) {
    if (Position < 0 || Count <= 0) return;
    // Added in 64 bits: position 2147483000 plus 1000 would overflow int32, and the next line can
    // refuse it.
    const int64_t End = int64_t(Position) + Count;
    if (End > std::numeric_limits<int32_t>::max()) return;
    if (size_t(End) > Data.size()) Data.resize(size_t(End));
    std::memcpy(Data.data() + Position, Buffer, size_t(Count));
    Position = int32_t(End);
}

int32_t TMemFile::Read(void* Buffer, int32_t Count) {
    if (Position < 0 || Count <= 0 || size_t(Position) >= Data.size()) return 0;
    const int32_t N = int32_t(std::min<int64_t>(Count, int64_t(Data.size()) - Position));
    std::memcpy(Buffer, Data.data() + Position, size_t(N));
    Position += N;
    return N;
}

void TMemFile::Close() {
    // Swapping with an empty vector frees the memory, whereas clear would keep the capacity.
    std::vector<uint8_t>().swap(Data);
    Position = 0;
}

// --- TPtrFile ---

TPtrFile::TPtrFile(void* Block, int32_t Size)
    : Block(static_cast<uint8_t*>(Block)), Size(Size == 0 ? -1 : Size),
      Limit(Block ? (this->Size == -1 ? std::numeric_limits<int32_t>::max() : std::max(Size, 0))
                  : 0),
      Unbounded(Block && this->Size == -1) {}

TPtrFile::TPtrFile(const void* Block, int32_t Size) : TPtrFile(const_cast<void*>(Block), Size) {
    // The const_cast only lets both constructors share one body; this flag is what keeps Write off
    // const memory.
    ReadOnly = true;
}

void TPtrFile::Write(const void* Buffer, int32_t Count) {
    if (ReadOnly || Position < 0 || Count <= 0 || Position >= Limit) return;
    // Bounded by Limit, not Size, since SetSize can change Size but not the block. With 10 bytes
    // and position 8, a write of 5 stores 2.
    const int32_t N = int32_t(std::min<int64_t>(Count, int64_t(Limit) - Position));
    std::memmove(Block + Position, Buffer, size_t(N));
    Position += N;
}

int32_t TPtrFile::Read(void* Buffer, int32_t Count) {
    if (Position < 0 || Count <= 0 || Position >= Limit) return 0;
    const int32_t N = int32_t(std::min<int64_t>(Count, int64_t(Limit) - Position));
    std::memcpy(Buffer, Block + Position, size_t(N));
    Position += N;
    return N;
}

const uint8_t* TPtrFile::Peek(int32_t& Available) const {
    // Without a size there is no true count to hand out. The position does not advance, so the
    // caller seeks past what it uses.
    if (Unbounded || Position < 0 || Position >= Limit) {
        Available = 0;
        return nullptr;
    }
    Available = Limit - Position;
    return Block + Position;
}

// --- TReader ---

int32_t TReader::Remaining() {
    // A TPtrFile without a size reports -1, so Left is negative and nothing remains, as for a
    // position past the end.
    const int64_t Left = int64_t(Stream.GetSize()) - Stream.GetPosition();
    return Left < 0 ? 0 : int32_t(Left);
}

void TReader::Fail(const std::string& Message, int64_t Offset) {
    throw EBookError(What + ": " + Message + " at offset " + std::to_string(Offset));
}

void TReader::Bytes(void* Buffer, int32_t Count, const char* Field) {
    if (Count <= 0) return;
    const int32_t At = Stream.GetPosition();
    if (Count > Remaining())
        Fail(std::string(Field) + " needs " + std::to_string(Count) + " bytes, only " +
                 std::to_string(Remaining()) + " left",
             At);
    const int32_t Got = Stream.Read(Buffer, Count);
    // Still possible after the check above: a 10-byte TPtrFile whose SetSize(20) raised its size,
    // read at 8 for 4 bytes, shows 12 left but delivers 2.
    if (Got != Count)
        Fail(std::string(Field) + ": data ends after " + std::to_string(Got) + " of " +
                 std::to_string(Count) + " bytes",
             At);
}

uint8_t TReader::UInt8(const char* Field) {
    uint8_t V;
    Bytes(&V, 1, Field);
    return V;
}

uint16_t TReader::UInt16(const char* Field) {
    uint8_t B[2];
    Bytes(B, 2, Field);
    return GetLE16(B);
}

int32_t TReader::Int32(const char* Field) {
    uint8_t B[4];
    Bytes(B, 4, Field);
    return GetLEInt32(B);
}

std::string TReader::CountedString(const char* Field) {
    const int32_t At = Stream.GetPosition();
    const int32_t N = Int32(Field);
    // Checked before the string is allocated, so a damaged length cannot claim up to 2 GB.
    if (N < 0 || N > Remaining())
        Fail(std::string(Field) + " has length " + std::to_string(N) + ", only " +
                 std::to_string(Remaining()) + " bytes left",
             At);
    std::string S(size_t(N), '\0');
    Bytes(S.data(), N, Field);
    return S;
}

int32_t TReader::Count(const char* Field, int32_t RecordBytes) {
    const int32_t At = Stream.GetPosition();
    const int32_t N = Int32(Field);
    // The product needs 64 bits: 300000000 records of 16 bytes make 4800000000. Taking at least 1
    // byte per record keeps N limited even when RecordBytes is 0.
    if (N < 0 || int64_t(N) * std::max(RecordBytes, 1) > Remaining())
        Fail(std::string(Field) + " " + std::to_string(N) + " does not fit in the " +
                 std::to_string(Remaining()) + " bytes left",
             At);
    return N;
}
