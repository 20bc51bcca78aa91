// String and file-name helpers (see SysUtils.h).
#include "duoleaf/forms/SysUtils.h"

#include "base/strtoint.h"

namespace {
// Splits paths after the last backslash or colon, so path and name joined give the input again;
// the extension helpers use the same split, and the number helpers wrap the 32-bit parser. Without
// a separator the whole text is the name.
size_t NamePartStart(const std::string& path) {
    size_t p = path.find_last_of("\\:");
    return p == std::string::npos ? 0 : p + 1;
}
} // namespace

std::string ExtractFileName(const std::string& path) {
    return path.substr(NamePartStart(path));
}

std::string ExtractFilePath(const std::string& path) {
    return path.substr(0, NamePartStart(path));
}

std::string ExtractFileExt(const std::string& path) {
    size_t start = NamePartStart(path);
    size_t dot = path.rfind('.');
    // A dot before the name belongs to a directory: "C:\a.b\c" has no extension.
    if (dot == std::string::npos || dot < start) return std::string();
    return path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    size_t start = NamePartStart(path);
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start) return path + ext;
    // The old dot is dropped too, so ext must bring its own.
    return path.substr(0, dot) + ext;
}

std::string IntToStr(long long v) {
    return std::to_string(v);
}

std::optional<int> TryStrToInt(const std::string& s) {
    return ParseInt32Trimmed(s);
}

int StrToIntDef(const std::string& s, int def) {
    auto v = TryStrToInt(s);
    return v ? *v : def;
}
