// INI files: one parse per version of a file, shared by all objects on its
// path, and writes through a file beside it (see IniFiles.h).
//
// A parse keeps the file's text (a Unicode file as UTF-8: nothing is lost,
// and the rules, all in ASCII, read it as they read ANSI bytes) with where
// each section starts, ends and takes new keys, and two hash indexes:
// sections by their name, key lines by their section and key. An index
// entry is a hash, an offset and a link, so what a parse holds beside the
// text stays a few bytes per line whatever the file says; it is built in
// one pass, and a lookup follows one short chain and checks the lines it
// leads to.
#include "duoleaf/forms/IniFiles.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/files.h"
#include "duoleaf/forms/IniFilesSystem.h"
#include "duoleaf/forms/SysUtils.h"
#include "duoleaf/forms/UnicodeText.h"

namespace {

enum TEncoding { enAnsi, enUtf16LE, enUtf16BE, enUtf8 };

struct TSection {
    size_t Header;   // start of the header line
    size_t Body;     // start of the line after it
    size_t End;      // start of the next header line, or the text's end
    size_t InsertAt; // after the section's last line that is not blank
};

// Offsets by the hash of a name. Each bucket chains its entries in the
// order they were added, so the first entry that matches is the first
// line of the file that does.
class THashIndex {
  public:
    void Add(uint32_t hash, size_t at) { entries_.push_back({hash, kNone, at}); }
    // Chains the entries; Add no more after it.
    void Build() {
        size_t n = 16;
        while (n < entries_.size())
            n *= 2;
        head_.assign(n, kNone);
        for (size_t i = entries_.size(); i-- > 0;) {
            uint32_t& h = head_[entries_[i].Hash & (n - 1)];
            entries_[i].Next = h;
            h = static_cast<uint32_t>(i);
        }
    }
    // The first offset under hash for which matches(offset) holds, or npos.
    template <class F> size_t Find(uint32_t hash, F matches) const {
        if (head_.empty()) return std::string::npos;
        for (uint32_t i = head_[hash & (head_.size() - 1)]; i != kNone; i = entries_[i].Next)
            if (entries_[i].Hash == hash && matches(entries_[i].At)) return entries_[i].At;
        return std::string::npos;
    }

  private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    struct TEntry {
        uint32_t Hash;
        uint32_t Next;
        size_t At;
    };
    std::vector<TEntry> entries_;
    std::vector<uint32_t> head_;
};

struct TParsed {
    TIniFileStamp Stamp;
    TEncoding Encoding = enAnsi;
    std::string Text;
    std::vector<TSection> Sections;
    THashIndex SectionIndex;   // offsets: section numbers
    THashIndex KeyIndex;       // offsets: starts of key lines
    bool LastLineBlank = true; // no lines, or the last one is blank
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// FNV-1a of the name in small letters, started from seed.
uint32_t HashName(std::string_view name, uint32_t seed = 2166136261u) {
    uint32_t h = seed;
    for (char c : name) {
        h ^= static_cast<unsigned char>(LowerAscii(c));
        h *= 16777619u;
    }
    return h;
}

uint32_t HashKey(size_t section, std::string_view key) {
    uint32_t seed = 2166136261u ^ static_cast<uint32_t>(section * 2654435761u);
    return HashName(key, seed);
}

// The header's name (untrimmed), or false when the trimmed line is none.
bool HeaderName(std::string_view t, std::string_view& name) {
    if (t.size() < 2 || t.front() != '[') return false;
    size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    name = t.substr(1, close - 1);
    return true;
}

bool KeyValue(std::string_view t, std::string_view& key, std::string_view& value) {
    if (t.empty() || t[0] == ';') return false;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

size_t LineEnd(const std::string& text, size_t at) {
    const char* p = text.data();
    size_t n = text.size();
    while (at < n && p[at] != '\n' && p[at] != '\r')
        ++at;
    return at;
}

std::string_view LineAt(const std::string& text, size_t at) {
    return std::string_view(text).substr(at, LineEnd(text, at) - at);
}

void Parse(TParsed& p) {
    const std::string& text = p.Text;
    size_t pos = 0;
    size_t current = 0;
    bool inside = false;
    while (pos < text.size()) {
        size_t end = LineEnd(text, pos);
        size_t next = end;
        if (next < text.size())
            next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
        std::string_view t = Trim(std::string_view(text).substr(pos, end - pos));
        std::string_view name, key, value;
        if (HeaderName(t, name)) {
            if (inside) p.Sections[current].End = pos;
            p.Sections.push_back({pos, next, text.size(), next});
            current = p.Sections.size() - 1;
            inside = true;
            p.SectionIndex.Add(HashName(Trim(name)), current);
        } else if (inside) {
            if (!t.empty()) p.Sections[current].InsertAt = next;
            if (KeyValue(t, key, value)) p.KeyIndex.Add(HashKey(current, key), pos);
        }
        p.LastLineBlank = t.empty();
        pos = next;
    }
    p.SectionIndex.Build();
    p.KeyIndex.Build();
}

// The number of the first section of that name, or -1.
long FindSection(const TParsed& p, std::string_view name) {
    name = Trim(name);
    size_t found = p.SectionIndex.Find(HashName(name), [&](size_t number) {
        std::string_view header;
        HeaderName(Trim(LineAt(p.Text, p.Sections[number].Header)), header);
        return SameTextAscii(Trim(header), name);
    });
    return found == std::string::npos ? -1 : static_cast<long>(found);
}

// The start of the section's first line of that key, or npos.
size_t FindKey(const TParsed& p, size_t section, std::string_view key) {
    key = Trim(key);
    const TSection& s = p.Sections[section];
    return p.KeyIndex.Find(HashKey(section, key), [&](size_t at) {
        std::string_view k, v;
        return at >= s.Body && at < s.End && KeyValue(Trim(LineAt(p.Text, at)), k, v) &&
               SameTextAscii(k, key);
    });
}

std::string FromUtf16Bytes(std::string_view bytes, bool bigEndian) {
    std::u16string w(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < w.size(); ++i) {
        auto hi = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
        auto lo = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
        w[i] = static_cast<char16_t>((hi << 8) | lo);
    }
    return Utf16ToUtf8(w);
}

// The file's bytes as they go to the disk.
std::string Encode(const std::string& text, TEncoding e) {
    if (e == enAnsi) return text;
    if (e == enUtf8) return "\xEF\xBB\xBF" + text;
    std::u16string w = Utf8ToUtf16(text);
    std::string out;
    out.reserve(2 * w.size() + 2);
    auto put = [&](char16_t c) {
        char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out.push_back(e == enUtf16BE ? hi : lo);
        out.push_back(e == enUtf16BE ? lo : hi);
    };
    put(u'\xFEFF');
    for (char16_t c : w)
        put(c);
    return out;
}

bool ReadWhole(const std::string& path, uint64_t size, std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes.reserve(static_cast<size_t>(size));
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    std::fclose(f);
    return true;
}

void SetText(TParsed& p, std::string bytes) {
    std::string_view b = bytes;
    if (b.substr(0, 2) == "\xFF\xFE") {
        p.Encoding = enUtf16LE;
        p.Text = FromUtf16Bytes(b.substr(2), false);
    } else if (b.substr(0, 2) == "\xFE\xFF") {
        p.Encoding = enUtf16BE;
        p.Text = FromUtf16Bytes(b.substr(2), true);
    } else if (b.substr(0, 3) == "\xEF\xBB\xBF") {
        p.Encoding = enUtf8;
        p.Text = bytes.substr(3);
    } else {
        p.Encoding = enAnsi;
        p.Text = std::move(bytes);
    }
    Parse(p);
}

// The few files read last, most recent first.
constexpr size_t kCachedFiles = 4;
std::vector<std::pair<std::string, std::shared_ptr<const TParsed>>>& Cache() {
    static std::vector<std::pair<std::string, std::shared_ptr<const TParsed>>> cache;
    return cache;
}

void Remember(const std::string& path, std::shared_ptr<const TParsed> p) {
    auto& cache = Cache();
    for (size_t i = 0; i < cache.size(); ++i)
        if (cache[i].first == path) {
            cache.erase(cache.begin() + static_cast<long>(i));
            break;
        }
    cache.insert(cache.begin(), {path, std::move(p)});
    if (cache.size() > kCachedFiles) cache.pop_back();
}

std::shared_ptr<const TParsed> Load(const std::string& path) {
    TIniFileStamp stamp = IniFileStamp(path);
    for (auto& [name, parsed] : Cache())
        if (name == path && parsed->Stamp == stamp) return parsed;
    auto p = std::make_shared<TParsed>();
    p->Stamp = stamp;
    std::string bytes;
    // A file that is there but cannot be opened now (another program holds
    // it) reads as empty, and is read again next time.
    if (stamp.Exists && !ReadWhole(path, stamp.Size, bytes)) return p;
    SetText(*p, std::move(bytes));
    Remember(path, p);
    return p;
}

// ANSI text (as callers give it) in the file's own text, and back.
std::string ToFileText(const TParsed& p, const std::string& ansi) {
    return p.Encoding == enAnsi ? ansi : Utf16ToUtf8(AnsiToUtf16(ansi));
}

std::string FromFileText(const TParsed& p, std::string_view text) {
    return p.Encoding == enAnsi ? std::string(text) : Utf16ToAnsi(Utf8ToUtf16(text));
}

bool EndsWithBreak(const std::string& text) {
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

} // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    auto p = Load(fileName_);
    long s = FindSection(*p, ToFileText(*p, section));
    if (s < 0) return def;
    size_t at = FindKey(*p, static_cast<size_t>(s), ToFileText(*p, key));
    if (at == std::string::npos) return def;
    std::string_view k, v;
    KeyValue(Trim(LineAt(p->Text, at)), k, v);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    std::string value = FromFileText(*p, v);
    if (value.size() > MaxValueLength) value.resize(MaxValueLength);
    return value;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    return StrToIntDef(ReadString(section, key, std::string()), def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const std::string& section) const {
    auto p = Load(fileName_);
    return FindSection(*p, ToFileText(*p, section)) >= 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    auto old = Load(fileName_);
    const std::string& was = old->Text;
    std::string sectionName = ToFileText(*old, section);
    std::string entry = ToFileText(*old, key) + "=" + ToFileText(*old, value);
    auto next = std::make_shared<TParsed>();
    next->Encoding = old->Encoding;
    std::string& text = next->Text;
    long s = FindSection(*old, sectionName);
    size_t at =
        s < 0 ? std::string::npos : FindKey(*old, static_cast<size_t>(s), ToFileText(*old, key));
    if (at != std::string::npos) {
        text.reserve(was.size() + entry.size());
        text.append(was, 0, at).append(entry).append(was, LineEnd(was, at), std::string::npos);
    } else if (s >= 0) {
        // After the section's last line that is not blank, so a blank line
        // that parts it from the next section stays where it is.
        size_t in = old->Sections[static_cast<size_t>(s)].InsertAt;
        text.reserve(was.size() + entry.size() + 4);
        text.append(was, 0, in);
        if (in == was.size() && !was.empty() && !EndsWithBreak(was)) text += "\r\n";
        text.append(entry).append("\r\n").append(was, in, std::string::npos);
    } else {
        text.reserve(was.size() + sectionName.size() + entry.size() + 8);
        text = was;
        if (!text.empty() && !EndsWithBreak(text)) text += "\r\n";
        if (!old->LastLineBlank) text += "\r\n";
        text.append("[").append(sectionName).append("]\r\n").append(entry).append("\r\n");
    }
    old.reset();

    // The new text goes to a file beside the old one (named after this
    // process, so two programs on one file never write into each other's),
    // reaches the disk, and then takes the old one's place in one step.
    std::string bytes = Encode(text, next->Encoding);
    std::string temp = fileName_ + "." + IntToStr(static_cast<long long>(IniProcessId())) + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    if (ok) {
        ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = ok && SyncFileToDisk(f).empty();
        ok = std::fclose(f) == 0 && ok;
    }
    ok = ok && RenameOver(temp, fileName_).empty();
    if (!ok) {
        if (f) std::remove(temp.c_str());
        throw Exception("Unable to write to " + fileName_);
    }
    bytes.clear();
    Parse(*next);
    next->Stamp = IniFileStamp(fileName_);
    Remember(fileName_, std::move(next));
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}
