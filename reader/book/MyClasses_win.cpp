// Win32 parts of the streams: the directory search behind FileExists and
// cutting an open file.
#include <windows.h>

#include <io.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "reader/book/MyClasses.h"

bool FileExists(const std::string& Name) {
    WIN32_FIND_DATAA Found;
    HANDLE Search = FindFirstFileA(Name.c_str(), &Found);
    if (Search == INVALID_HANDLE_VALUE) return false;
    FindClose(Search);
    return true;
}

bool TruncateFile(std::FILE* F, int32_t Size) { return _chsize(_fileno(F), Size) == 0; }
