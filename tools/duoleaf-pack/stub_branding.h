// stub_branding: the book's own identity in its copy of the duoleaf
// reader, and the signature checks around it.
//
// The icon and the version resource go into the reader's resource section
// (tools/peimage) before the archive is appended, so the archive offset at
// the end still counts from a finished program. A signed reader is never
// changed: anything added to it breaks its signature, so the finished
// book is what gets signed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TBookBranding {
    std::string Title, Author, Publisher, Edition; // UTF-8
    std::vector<uint8_t> Icon;                     // an .ico file, or empty for none
    std::string IconPath;                          // where Icon came from, for messages
};

// True when program is a PE image with a certificate table. A file that is
// no PE image is not signed.
bool IsSignedProgram(const std::vector<uint8_t>& program);

// Reader with a version resource for the book (description and product
// name: title; company: publisher; comments: author; version: edition;
// original name: fileName) and, when branding.Icon is not empty, that icon
// as its program icon. Throws EPackError naming readerName or the icon's
// path with the reason: a signed reader, a reader peimage cannot rewrite,
// an icon that is no .ico file.
std::vector<uint8_t> BrandReader(const std::vector<uint8_t>& reader, const std::string& readerName,
                                 const TBookBranding& branding, const std::string& fileName);

// Zero bytes to put between the archive's end marker and its 4-byte
// offset so that the file ends on a multiple of 8: a signing tool pads the
// file to that before it appends the certificate table, and the offset
// must stay right before the table.
int32_t SigningPadding(int64_t endMarkerEnd);
