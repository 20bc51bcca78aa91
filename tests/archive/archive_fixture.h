// The archive laid out by hand, byte by byte, that the archive tests share:
// the builder, the walk and the restore are all checked against it, so a
// misreading of the format that they share cannot hide.
//
// Field by field, with each field's offset in the archive:
//    0  header: title "BOOK", TotalSize 26, FileCount 2
//   16  "C:\a\hi.txt", EC2 (its data at 39): a stored-deflate zlib stream
//       of "Hi!" (14 bytes), a stored block "\r\n", end of member (at 63)
//   67  a filler (-1)
//   71  "C:\a\run.bin", ECS (its data at 95), Remaining 12: one packed
//       chunk of 8 bytes (literal 'a', run of 20 'b')
//  111  end marker
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// clang-format off
inline const char* const kFixtureHex =
    "04000000" "424f4f4b" "1a000000" "02000000"
    "0b000000" "433a5c615c68692e747874" "00009a5a" "45433200"
    "0e000000" "7801" "01" "0300" "fcff" "486921" "01ce00d3"
    "feffffff" "0d0a"
    "00000000"
    "ffffffff"
    "0c000000" "433a5c615c72756e2e62696e" "00009a5a" "45435300"
    "0c000000" "08000000" "00" "4000" "61" "00000462"
    "00000000";
// clang-format on

inline std::vector<uint8_t> FromHex(const char* hex) {
    std::vector<uint8_t> b;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        b.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    return b;
}
