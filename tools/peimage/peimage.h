// peimage: reads a 32-bit Windows executable (PE32) and writes it back
// with a new resource section, so that the publishers' tools can put a
// book, an icon and file properties into a copy of a prebuilt reader
// without a compiler or a resource compiler.
//
// The one thing that is not obvious: the resource section of a linked
// program is rarely its last (relocations and debug sections follow it),
// and nothing can move below other sections' addresses. So the new
// resources go into a section appended after the last one, and the
// resource directory entry points there; the old section stays as unused
// bytes. A file whose resources already sit in its last section (one we
// wrote before) has that section replaced instead, so rewriting a book
// does not grow it. Bytes after the last section (a COFF symbol table)
// move behind the new section and the header's pointer to them follows.
//
// Every read goes through a bounded cursor; a damaged or foreign file gives
// EPeError with what is wrong, never a read outside the data.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/peimage/resources.h"

class EPeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TPeSection {
    std::string Name; // up to 8 bytes as stored ("/4" for a long name)
    uint32_t VirtualSize = 0;
    uint32_t VirtualAddress = 0;
    uint32_t SizeOfRawData = 0;
    uint32_t PointerToRawData = 0;
    uint32_t Characteristics = 0;
};

struct TDataDirectory {
    uint32_t VirtualAddress = 0;
    uint32_t Size = 0;
};

// Data directory slots used here.
constexpr int ddResource = 2;
constexpr int ddSecurity = 4;

class TPeImage {
  public:
    // Parses File (a whole executable). Throws EPeError for anything that
    // is not a well-formed PE32 image: no MZ or PE signature, a 64-bit or
    // ROM image, a header or section table outside the file, a section
    // whose raw data lies outside the file, a resource directory that does
    // not parse.
    explicit TPeImage(std::vector<uint8_t> File);

    const std::vector<uint8_t>& Bytes() const { return File; }
    const std::vector<TPeSection>& Sections() const { return SectionList; }
    TDataDirectory Directory(int Index) const;

    uint32_t StoredChecksum() const;
    // The checksum the loader's check computes over the file as it is.
    uint32_t ComputeChecksum() const { return PeChecksum(File, ChecksumOffset); }

    // True when the image carries a certificate table (an Authenticode
    // signature): the security directory is not empty.
    bool IsSigned() const { return Directory(ddSecurity).Size != 0; }

    // The resources as they are now (parsed at construction).
    TResourceTree& Resources() { return Tree; }
    const TResourceTree& Resources() const { return Tree; }

    // The executable with Resources() as its resource section, a correct
    // SizeOfImage, SizeOfInitializedData and checksum. Throws EPeError for
    // a signed image (a change would break its signature) and when the
    // header has no room for one more section entry.
    std::vector<uint8_t> Write() const;

    // The PE checksum of Data whose checksum field is at Offset (that
    // field counts as zero).
    static uint32_t PeChecksum(const std::vector<uint8_t>& Data, size_t Offset);

  private:
    uint32_t Get32(size_t At) const;
    uint16_t Get16(size_t At) const;
    // Index of the section holding Rva, or -1.
    int SectionOf(uint32_t Rva) const;

    std::vector<uint8_t> File;
    std::vector<TPeSection> SectionList;
    size_t PeOffset = 0;       // "PE\0\0"
    size_t OptionalOffset = 0; // the optional header
    size_t SectionTable = 0;
    size_t ChecksumOffset = 0;
    uint32_t DirectoryCount = 0;
    uint32_t SectionAlignment = 0;
    uint32_t FileAlignment = 0;
    uint32_t SizeOfHeaders = 0;
    TResourceTree Tree;
};
