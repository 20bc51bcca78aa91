// Reading a PE32 image and writing it back with a new resource section.
#include "tools/peimage/peimage.h"

#include <algorithm>

#include "base/littleendian.h"

namespace {

constexpr uint16_t Pe32Magic = 0x10B;
constexpr uint32_t ResourceCharacteristics = 0x40000040; // initialised data, readable

uint32_t AlignUp(uint64_t N, uint32_t A) {
    const uint64_t R = (N + A - 1) / A * A;
    if (R > 0xFFFFFFFFull) throw EPeError("the image would be larger than 4 GiB");
    return uint32_t(R);
}

} // namespace

uint32_t TPeImage::Get32(size_t At) const {
    if (At > File.size() || File.size() - At < 4)
        throw EPeError("the file ends inside its headers");
    return GetLE32(File.data() + At);
}

uint16_t TPeImage::Get16(size_t At) const {
    if (At > File.size() || File.size() - At < 2)
        throw EPeError("the file ends inside its headers");
    return GetLE16(File.data() + At);
}

TPeImage::TPeImage(std::vector<uint8_t> Data) : File(std::move(Data)) {
    if (File.size() < 64 || File[0] != 'M' || File[1] != 'Z')
        throw EPeError("not a Windows executable (no MZ header)");
    PeOffset = Get32(0x3C);
    if (Get32(PeOffset) != 0x00004550) throw EPeError("not a Windows executable (no PE header)");
    const size_t Coff = PeOffset + 4;
    const uint16_t Machine = Get16(Coff);
    if (Machine != 0x14C) throw EPeError("not a 32-bit x86 executable");
    const uint16_t Count = Get16(Coff + 2);
    const uint16_t OptionalSize = Get16(Coff + 16);
    OptionalOffset = Coff + 20;
    if (Get16(OptionalOffset) != Pe32Magic) throw EPeError("not a PE32 image");
    if (OptionalSize < 96) throw EPeError("the optional header is too short");
    SectionAlignment = Get32(OptionalOffset + 32);
    FileAlignment = Get32(OptionalOffset + 36);
    SizeOfHeaders = Get32(OptionalOffset + 60);
    if (SizeOfHeaders > File.size()) throw EPeError("the headers are larger than the file");
    ChecksumOffset = OptionalOffset + 64;
    DirectoryCount = std::min<uint32_t>(Get32(OptionalOffset + 92), (OptionalSize - 96) / 8);
    if (SectionAlignment == 0 || FileAlignment == 0 || (FileAlignment & (FileAlignment - 1)) ||
        (SectionAlignment & (SectionAlignment - 1)))
        throw EPeError("the image's alignments are not powers of two");
    SectionTable = OptionalOffset + OptionalSize;
    for (uint16_t I = 0; I < Count; ++I) {
        const size_t At = SectionTable + 40 * size_t(I);
        TPeSection S;
        Get32(At + 36);
        for (size_t K = 0; K < 8 && File[At + K]; ++K)
            S.Name.push_back(char(File[At + K]));
        S.VirtualSize = Get32(At + 8);
        S.VirtualAddress = Get32(At + 12);
        S.SizeOfRawData = Get32(At + 16);
        S.PointerToRawData = Get32(At + 20);
        S.Characteristics = Get32(At + 36);
        if (S.SizeOfRawData && (uint64_t(S.PointerToRawData) + S.SizeOfRawData > File.size()))
            throw EPeError("section " + S.Name + " lies outside the file");
        SectionList.push_back(S);
    }
    const TDataDirectory Rsrc = Directory(ddResource);
    if (Rsrc.VirtualAddress && Rsrc.Size) {
        const int I = SectionOf(Rsrc.VirtualAddress);
        if (I < 0) throw EPeError("the resource directory lies in no section");
        const TPeSection& S = SectionList[size_t(I)];
        const uint64_t From =
            uint64_t(S.PointerToRawData) + (Rsrc.VirtualAddress - S.VirtualAddress);
        const uint64_t Raw =
            std::min(S.SizeOfRawData, S.VirtualSize ? S.VirtualSize : S.SizeOfRawData);
        const uint64_t To = uint64_t(S.PointerToRawData) + Raw;
        if (From > To || To > File.size())
            throw EPeError("the resource directory lies outside its section's data");
        std::vector<uint8_t> Bytes(File.begin() + ptrdiff_t(From), File.begin() + ptrdiff_t(To));
        Tree = TResourceTree::Parse(Bytes, Rsrc.VirtualAddress);
    }
}

TDataDirectory TPeImage::Directory(int Index) const {
    if (Index < 0 || uint32_t(Index) >= DirectoryCount) return {};
    const size_t At = OptionalOffset + 96 + 8 * size_t(Index);
    return {Get32(At), Get32(At + 4)};
}

uint32_t TPeImage::StoredChecksum() const {
    return Get32(ChecksumOffset);
}

int TPeImage::SectionOf(uint32_t Rva) const {
    for (size_t I = 0; I < SectionList.size(); ++I) {
        const TPeSection& S = SectionList[I];
        const uint32_t Size = std::max(S.VirtualSize, S.SizeOfRawData);
        if (Rva >= S.VirtualAddress && Rva - S.VirtualAddress < Size) return int(I);
    }
    return -1;
}

uint32_t TPeImage::PeChecksum(const std::vector<uint8_t>& Data, size_t Offset) {
    uint64_t Sum = 0;
    for (size_t I = 0; I < Data.size(); I += 2) {
        if (I == Offset || I == Offset + 2) continue;
        uint32_t Word = Data[I];
        if (I + 1 < Data.size()) Word |= uint32_t(Data[I + 1]) << 8;
        Sum += Word;
        Sum = (Sum & 0xFFFF) + (Sum >> 16);
    }
    Sum = (Sum & 0xFFFF) + (Sum >> 16);
    return uint32_t(Sum + Data.size());
}

std::vector<uint8_t> TPeImage::Write() const {
    if (IsSigned())
        throw EPeError("the executable is signed; changing it would break its signature");
    if (DirectoryCount <= ddResource) throw EPeError("the image has no resource directory slot");

    // Where the new section goes: over the resource section when that is
    // the last one, else after the last one.
    std::vector<TPeSection> Sections = SectionList;
    const TDataDirectory Rsrc = Directory(ddResource);
    const int Current = Rsrc.Size ? SectionOf(Rsrc.VirtualAddress) : -1;
    const bool Replace = Current >= 0 && size_t(Current) + 1 == Sections.size() &&
                         Rsrc.VirtualAddress == Sections.back().VirtualAddress;
    if (Replace) Sections.pop_back();

    uint64_t VirtualEnd = 0, RawEnd = 0;
    for (const TPeSection& S : Sections) {
        VirtualEnd = std::max<uint64_t>(VirtualEnd, uint64_t(S.VirtualAddress) +
                                                        std::max(S.VirtualSize, S.SizeOfRawData));
        if (S.SizeOfRawData)
            RawEnd = std::max<uint64_t>(RawEnd, uint64_t(S.PointerToRawData) + S.SizeOfRawData);
    }
    RawEnd = std::max<uint64_t>(RawEnd, SizeOfHeaders);
    // Bytes after the last section's data (with the replaced section's
    // own data left out) move behind the new section.
    uint64_t OldEnd = RawEnd;
    for (const TPeSection& S : SectionList)
        if (S.SizeOfRawData)
            OldEnd = std::max<uint64_t>(OldEnd, uint64_t(S.PointerToRawData) + S.SizeOfRawData);
    const uint64_t TailFrom = std::min<uint64_t>(OldEnd, File.size());

    TPeSection New;
    New.Name = ".rsrc";
    New.VirtualAddress = AlignUp(VirtualEnd, SectionAlignment);
    const std::vector<uint8_t> Body = Tree.Build(New.VirtualAddress);
    New.VirtualSize = uint32_t(Body.size());
    New.SizeOfRawData = AlignUp(Body.size(), FileAlignment);
    New.PointerToRawData = AlignUp(RawEnd, FileAlignment);
    New.Characteristics = ResourceCharacteristics;
    Sections.push_back(New);

    const size_t TableEnd = SectionTable + 40 * Sections.size();
    uint32_t FirstRaw = SizeOfHeaders;
    for (const TPeSection& S : Sections)
        if (S.SizeOfRawData) FirstRaw = std::min(FirstRaw, S.PointerToRawData);
    if (TableEnd > FirstRaw || TableEnd > SizeOfHeaders)
        throw EPeError("the executable's header has no room for another section");

    std::vector<uint8_t> Out(File.begin(), File.begin() + ptrdiff_t(RawEnd));
    Out.resize(New.PointerToRawData, 0);
    Out.insert(Out.end(), Body.begin(), Body.end());
    Out.resize(uint64_t(New.PointerToRawData) + New.SizeOfRawData, 0);
    const int64_t Moved = int64_t(Out.size()) - int64_t(TailFrom);
    Out.insert(Out.end(), File.begin() + ptrdiff_t(TailFrom), File.end());

    // Section table.
    const size_t Coff = PeOffset + 4;
    PutLE16(Out.data() + Coff + 2, uint16_t(Sections.size()));
    std::fill(Out.begin() + ptrdiff_t(SectionTable), Out.begin() + ptrdiff_t(SizeOfHeaders), 0);
    // Copy back the untouched entries byte for byte (long names, relocation
    // fields), then write the new one.
    for (size_t I = 0; I + 1 < Sections.size(); ++I)
        std::copy(File.begin() + ptrdiff_t(SectionTable + 40 * I),
                  File.begin() + ptrdiff_t(SectionTable + 40 * I + 40),
                  Out.begin() + ptrdiff_t(SectionTable + 40 * I));
    uint8_t* E = Out.data() + SectionTable + 40 * (Sections.size() - 1);
    std::copy(New.Name.begin(), New.Name.end(), E);
    PutLE32(E + 8, New.VirtualSize);
    PutLE32(E + 12, New.VirtualAddress);
    PutLE32(E + 16, New.SizeOfRawData);
    PutLE32(E + 20, New.PointerToRawData);
    PutLE32(E + 36, New.Characteristics);

    // A COFF symbol table behind the sections moved with the tail.
    const uint32_t Symbols = GetLE32(Out.data() + Coff + 8);
    if (Symbols && Symbols >= TailFrom) PutLE32(Out.data() + Coff + 8, uint32_t(Symbols + Moved));

    // Optional header: initialised data, image size, resource directory.
    uint64_t Initialised = 0;
    for (const TPeSection& S : Sections)
        if (S.Characteristics & 0x40) Initialised += S.SizeOfRawData;
    PutLE32(Out.data() + OptionalOffset + 8, uint32_t(std::min<uint64_t>(Initialised, 0xFFFFFFFF)));
    PutLE32(Out.data() + OptionalOffset + 56,
            AlignUp(uint64_t(New.VirtualAddress) + New.VirtualSize, SectionAlignment));
    PutLE32(Out.data() + OptionalOffset + 96 + 8 * size_t(ddResource), New.VirtualAddress);
    PutLE32(Out.data() + OptionalOffset + 96 + 8 * size_t(ddResource) + 4, New.VirtualSize);
    PutLE32(Out.data() + ChecksumOffset, PeChecksum(Out, ChecksumOffset));
    return Out;
}
