// regstuff, the registry part. Reading opens "SOFTWARE\Pagorix", writing
// creates "Software\Pagorix": key names ignore case, so both are one key.
#include <windows.h>

#include "reader/app/regstuff.h"

#include <vector>

#include "base/handles_win.h"

namespace {

constexpr DWORD ValueBufferSize = 16384;

} // namespace

std::string ReadSetting(const std::string& Path, const std::string& Name) {
    const std::string KeyPath = "SOFTWARE\\Pagorix\\" + SanitiseKeyName(Path);
    const std::string ValueName = SanitiseKeyName(Name);
    HKEY Opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath.c_str(), 0, KEY_QUERY_VALUE, &Opened) !=
        ERROR_SUCCESS)
        return std::string();
    const TScopedKey Key(Opened);
    std::vector<char> Buffer(ValueBufferSize);
    DWORD Size = ValueBufferSize;
    if (RegQueryValueExA(Key.Get(), ValueName.c_str(), nullptr, nullptr,
                         reinterpret_cast<BYTE*>(Buffer.data()), &Size) != ERROR_SUCCESS)
        return std::string();
    // The count includes the terminating zero. A value stored without one
    // (not written by us) keeps its last character.
    if (Size > 0 && Buffer[Size - 1] == '\0') --Size;
    return std::string(Buffer.data(), Size);
}

void WriteSetting(const std::string& Path, const std::string& Name, const std::string& Value) {
    const std::string KeyPath = "Software\\Pagorix\\" + SanitiseKeyName(Path);
    const std::string ValueName = SanitiseKeyName(Name);
    HKEY Created = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, KeyPath.c_str(), &Created) != ERROR_SUCCESS) return;
    const TScopedKey Key(Created);
    RegSetValueExA(Key.Get(), ValueName.c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(Value.c_str()),
                   static_cast<DWORD>(Value.size() + 1));
}
