// What the INI files need from Win32 (see IniFilesSystem.h).
#include <windows.h>

#include "base/handles_win.h"
#include "duoleaf/forms/IniFilesSystem.h"

// Reads a file's stamp through a short-lived handle and converts text through the system's ANSI
// code page. A path that cannot be opened or queried, or that is a directory, yields the default
// stamp.
TIniFileStamp IniFileStamp(const std::string& path) {
    TIniFileStamp s;
    // Access 0 asks for metadata only, and full sharing lets others write, rename or delete the
    // file meanwhile. The backup flag lets directories open too, hence the attribute check below.
    const TScopedFile h(CreateFileA(path.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION i{};
    if (!h || !GetFileInformationByHandle(h.Get(), &i) ||
        (i.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return s;
    // Widening high before the shift matters, as a 32-bit value cannot be shifted by 32: high 1,
    // low 2 gives 4294967298.
    auto both = [](DWORD high, DWORD low) { return (uint64_t{high} << 32) | low; };
    s.Exists = true;
    s.Size = both(i.nFileSizeHigh, i.nFileSizeLow);
    s.Written = both(i.ftLastWriteTime.dwHighDateTime, i.ftLastWriteTime.dwLowDateTime);
    s.Changed = both(i.ftCreationTime.dwHighDateTime, i.ftCreationTime.dwLowDateTime);
    s.Id = both(i.nFileIndexHigh, i.nFileIndexLow);
    s.Volume = i.dwVolumeSerialNumber;
    return s;
}

std::u16string AnsiToUtf16(const std::string& s) {
    if (s.empty()) return {};
    // The first call only measures; with an explicit length no terminator is counted.
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::u16string w(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()),
                        reinterpret_cast<wchar_t*>(w.data()), n);
    return w;
}

std::string Utf16ToAnsi(const std::u16string& w) {
    if (w.empty()) return {};
    const wchar_t* p = reinterpret_cast<const wchar_t*>(w.data());
    int n =
        WideCharToMultiByte(CP_ACP, 0, p, static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, p, static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

unsigned long IniProcessId() {
    return GetCurrentProcessId();
}
