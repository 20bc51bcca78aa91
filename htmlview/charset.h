// The character set of a document's bytes.
//
// The engine works in Windows-1252, the text of the era's pages. Pages saved
// in UTF-8 (a byte-order mark, a <meta> charset declaration among the first
// 1024 bytes, or, with no declaration, bytes that are valid UTF-8 and use
// it) or in UTF-16 (a byte-order mark) are turned into Windows-1252 before
// they are read, each character that has no Windows-1252 byte becoming '?'.
// A page that declares another charset is left as it is.
#pragma once

#include <string>

enum THtCharset { csWindows1252, csUtf8, csUtf16LE, csUtf16BE };

THtCharset DetectCharset(const std::string& bytes);

// The bytes in Windows-1252. In UTF-8 text a byte that starts no valid
// sequence is kept as the Windows-1252 character it is, so nothing is lost.
std::string ToWindows1252(std::string bytes);
