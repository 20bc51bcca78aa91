// INI files read and rewritten as plain text (see IniFiles.h).
#include "duoleaf/forms/IniFiles.h"

#include <cstdio>
#include <vector>

#include "duoleaf/forms/SysUtils.h"

namespace {

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return s.substr(a, b - a);
}

bool SameName(const std::string& a, const std::string& b) {
    return LowerCaseAscii(Trim(a)) == LowerCaseAscii(Trim(b));
}

std::vector<std::string> ReadLines(const std::string& fileName) {
    std::vector<std::string> lines;
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) return lines;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            if (i < text.size() || start < i) lines.push_back(text.substr(start, i - start));
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    return lines;
}

// The section header's name, or nothing when the line is no header.
bool SectionName(const std::string& line, std::string& name) {
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = t.substr(1, close - 1);
    return true;
}

bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

// Line index of the key inside the section, or -1; sectionLine receives
// the header's index (-1 when the section is missing) and sectionEnd the
// index after the section's last line.
int FindKey(const std::vector<std::string>& lines, const std::string& section,
            const std::string& key, int& sectionLine, int& sectionEnd) {
    sectionLine = -1;
    sectionEnd = -1;
    bool inside = false;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        std::string name, k, v;
        if (SectionName(lines[i], name)) {
            if (inside) {
                sectionEnd = i;
                return -1;
            }
            inside = SameName(name, section);
            if (inside) sectionLine = i;
            continue;
        }
        if (inside && KeyValue(lines[i], k, v) && SameName(k, key)) return i;
    }
    if (inside) sectionEnd = static_cast<int>(lines.size());
    return -1;
}

} // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    auto lines = ReadLines(fileName_);
    int sl, se;
    int i = FindKey(lines, section, key, sl, se);
    if (i < 0) return def;
    std::string k, v;
    KeyValue(lines[i], k, v);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (v.size() > MaxValueLength) v.resize(MaxValueLength);
    return v;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    return StrToIntDef(ReadString(section, key, std::string()), def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const std::string& section) const {
    auto lines = ReadLines(fileName_);
    int sl, se;
    FindKey(lines, section, std::string(1, '\0'), sl, se);
    return sl >= 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    auto lines = ReadLines(fileName_);
    int sl, se;
    int i = FindKey(lines, section, key, sl, se);
    std::string entry = key + "=" + value;
    if (i >= 0) {
        lines[i] = entry;
    } else if (sl >= 0) {
        // After the section's last non-blank line, so a blank line that
        // separates it from the next section stays where it is.
        int at = se;
        while (at > sl + 1 && Trim(lines[at - 1]).empty())
            --at;
        lines.insert(lines.begin() + at, entry);
    } else {
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back(std::string());
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }
    std::string text;
    for (const auto& l : lines)
        text += l + "\r\n";
    std::FILE* f = std::fopen(fileName_.c_str(), "wb");
    bool ok = f != nullptr;
    if (ok) {
        ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok) {
        throw Exception("Unable to write to " + fileName_);
    }
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}
