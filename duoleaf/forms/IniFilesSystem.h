// What the INI files (IniFiles.h) need from the system: what tells one
// version of a file from another, the ANSI code page, and a number for
// names of temporary files. Over Win32 in IniFiles_win.cpp; natively, in
// IniFiles_posix.cpp, the ANSI code page is UTF-8, the native systems'
// text.
#pragma once

#include <cstdint>
#include <string>

// Any write to a file or any replacement of it changes one of these.
struct TIniFileStamp {
    bool Exists = false; // a regular file is there
    uint64_t Size = 0;
    uint64_t Written = 0; // time of the last write, in the system's units
    uint64_t Changed = 0; // creation (Win32) or status change (POSIX) time
    uint64_t Id = 0;      // the file's number on its volume
    uint64_t Volume = 0;
    bool operator==(const TIniFileStamp&) const = default;
};
TIniFileStamp IniFileStamp(const std::string& path);

// Between the ANSI code page and UTF-16. A character the code page lacks
// becomes its nearest or '?', as in the profile functions' ANSI forms.
std::u16string AnsiToUtf16(const std::string& s);
std::string Utf16ToAnsi(const std::u16string& s);

// The running process's id: no other running process has it.
unsigned long IniProcessId();
