// Small string and file-name helpers of the form-toolkit layer.
//
// File names here follow the Windows rules the books were built with: the
// file-name part of a path is the text after its last backslash or colon
// (a forward slash is an ordinary character), and the extension runs from
// the last dot that no backslash or colon follows, dot included. Case
// changes are base/ascii.h's and numbers base/strtoint.h's.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

// The exception type our layer raises for user-visible failures; its
// message is shown as it is in the error box.
class Exception : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "c:\books\a.htm" -> "a.htm"; "a:b" -> "b"; "x/y.htm" -> "x/y.htm".
std::string ExtractFileName(const std::string& path);
// The folder part with its trailing separator: "c:\b\a.htm" -> "c:\b\".
std::string ExtractFilePath(const std::string& path);
// ".htm" for "a.b\c.htm"; "" for "a.b\c" or "c".
std::string ExtractFileExt(const std::string& path);
// Replaces (or appends) the extension; ext includes its dot.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

std::string IntToStr(long long v);

// A whole number as ParseInt32Trimmed reads it: decimal with an optional
// sign, or hexadecimal as 0x1F / $1F taken as 32 bits ($FFFFFFFF is -1,
// -$80000000 the least int32); surrounding blanks are allowed. Nothing
// else parses, nor a decimal value outside the 32-bit signed range.
std::optional<int> TryStrToInt(const std::string& s);
int StrToIntDef(const std::string& s, int def);
