// Win32 parts of the streams: the directory search behind FileExists and
// cutting an open file.
#include <windows.h>

#include <io.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/MyClasses.h"

bool FileExists(const std::string& Name) {
    // A search for "folder\" finds nothing; the folder itself is meant.
    std::string Path = Name;
    while (Path.size() > 1 && (Path.back() == '\\' || Path.back() == '/') &&
           Path[Path.size() - 2] != ':')
        Path.pop_back();
    if (Path.empty()) return false;
    WIN32_FIND_DATAA Found;
    HANDLE Search = FindFirstFileA(Path.c_str(), &Found);
    if (Search == INVALID_HANDLE_VALUE) return false;
    FindClose(Search);
    return true;
}

bool TruncateFile(std::FILE* F, int32_t Size) {
    return _chsize(_fileno(F), Size) == 0;
}
