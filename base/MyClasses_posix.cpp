// POSIX parts of the streams: the file search behind FileExists and
// cutting an open file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/MyClasses.h"

bool FileExists(const std::string& Name) {
    std::error_code Error;
    return !Name.empty() && std::filesystem::exists(Name, Error);
}

bool TruncateFile(std::FILE* F, int32_t Size) {
    return ftruncate(fileno(F), Size) == 0;
}
