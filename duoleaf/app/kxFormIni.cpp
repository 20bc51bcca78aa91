// The settings file (see kxFormIni.h).
#include "duoleaf/app/kxFormIni.h"

#include <algorithm>

#include "duoleaf/forms/IniFiles.h"

// Fits window bounds into a work area, and moves placements and single settings between memory and
// the INI file by section and key. The reading methods pass a value the caller already holds as
// the default. FitOnMonitor touches no file: LoadFormPlacement applies it to what ReadPlacement
// returned.
TBounds FitOnMonitor(TBounds b, TBounds area, int minWidth, int minHeight) {
    // The minimum is applied last and so wins over the area: with an area 300 wide and a minimum
    // of 400 the width is 400.
    b.Width = std::max(std::min(b.Width, area.Width), minWidth);
    b.Height = std::max(std::min(b.Height, area.Height), minHeight);
    // Long arithmetic: stored values may be anything a file can hold.
    auto place = [](int at, int size, int start, int room) {
        // The largest start at which the window still fits: start 0, room 1920 and size 800 give
        // 1120, so 1500 becomes 1120 and -50 becomes 0. A window larger than the room makes last
        // smaller than start, and the outer max then picks start.
        long long last = static_cast<long long>(start) + room - size;
        return static_cast<int>(std::max<long long>(std::min<long long>(at, last), start));
    };
    b.Left = place(b.Left, b.Width, area.Left, area.Width);
    b.Top = place(b.Top, b.Height, area.Top, area.Height);
    return b;
}

TFormPlacement TkxFormIni::ReadPlacement(const std::string& section,
                                         const TFormPlacement& current) const {
    TIniFile ini(FileName);
    TFormPlacement p = current;
    p.Maximized = ini.ReadBool(section, "State", false);
    p.Left = ini.ReadInteger(section, "Left", current.Left);
    p.Top = ini.ReadInteger(section, "Top", current.Top);
    p.Width = ini.ReadInteger(section, "Width", current.Width);
    p.Height = ini.ReadInteger(section, "Height", current.Height);
    return p;
}

void TkxFormIni::WritePlacement(const std::string& section, const TFormPlacement& p) {
    TIniFile ini(FileName);
    ini.WriteBool(section, "State", p.Maximized);
    if (p.Maximized) return;
    ini.WriteInteger(section, "Left", p.Left);
    ini.WriteInteger(section, "Top", p.Top);
    ini.WriteInteger(section, "Width", p.Width);
    ini.WriteInteger(section, "Height", p.Height);
}

void TkxFormIni::ReadBoolValue(const std::string& section, const std::string& key,
                               bool& value) const {
    // The value passed in doubles as the default, so a missing key leaves it unchanged.
    value = TIniFile(FileName).ReadBool(section, key, value);
}

void TkxFormIni::ReadStringValue(const std::string& section, const std::string& key,
                                 std::string& value) const {
    value = TIniFile(FileName).ReadString(section, key, value);
}

void TkxFormIni::WriteBoolValue(const std::string& section, const std::string& key, bool value) {
    TIniFile(FileName).WriteBool(section, key, value);
}

void TkxFormIni::WriteStringValue(const std::string& section, const std::string& key,
                                  const std::string& value) {
    TIniFile(FileName).WriteString(section, key, value);
}
