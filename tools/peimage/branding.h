// A book's identity in its executable: the program icon from an .ico file
// and a version resource whose texts the system shows as the file's
// properties (description, product, company, version).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/peimage/resources.h"

// Replaces the icon group GroupName (the program icon is "MAINICON") with
// the pictures of Ico, the bytes of an .ico file. The old group's pictures
// go unless another group uses them; the new ones take free numbers.
// Throws EPeError when Ico is not an icon file (wrong header, no picture,
// an entry outside the file).
void SetIconGroup(TResourceTree& Tree, const std::vector<uint8_t>& Ico,
                  const std::string& GroupName = "MAINICON");

// The pictures of an icon group as (width, height), 256 for a stored 0.
// Empty when there is no such group.
std::vector<std::pair<uint16_t, uint16_t>> IconGroupSizes(const TResourceTree& Tree,
                                                          const std::string& GroupName);

struct TVersionText {
    std::u16string Description; // FileDescription and ProductName
    std::u16string Company;     // CompanyName
    std::u16string Comments;    // Comments
    std::u16string Version;     // FileVersion and ProductVersion
    std::u16string FileName;    // InternalName and OriginalFilename
};

// A VS_VERSIONINFO resource (US English, Unicode) with those strings; the
// numeric version comes from the first up to four numbers in Version
// (1.0.0.0 when there is none).
std::vector<uint8_t> BuildVersionInfo(const TVersionText& Text);

// The string table of a version resource as (key, value) pairs, in order.
// Throws EPeError for a resource that does not parse.
std::vector<std::pair<std::u16string, std::u16string>>
VersionStrings(const std::vector<uint8_t>& Resource);

// UTF-8 to UTF-16; bytes that are no valid UTF-8 become U+FFFD.
std::u16string Utf16(const std::string& Utf8);
// UTF-16 to UTF-8.
std::string Utf8(const std::u16string& Text);
