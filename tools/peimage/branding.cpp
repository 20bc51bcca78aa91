// Icon groups from .ico files and the version resource.
#include "tools/peimage/branding.h"

#include <algorithm>
#include <set>

#include "base/littleendian.h"
#include "tools/peimage/peimage.h"

namespace {

struct TIconEntry {
    uint8_t Header[12]; // width, height, colours, reserved, planes, bit count, size
    std::vector<uint8_t> Picture;
};

std::vector<TIconEntry> ReadIco(const std::vector<uint8_t>& Ico) {
    if (Ico.size() < 6 || GetLE16(Ico.data()) != 0 || GetLE16(Ico.data() + 2) != 1)
        throw EPeError("not an icon file (no icon header)");
    const uint16_t Count = GetLE16(Ico.data() + 4);
    if (Count == 0) throw EPeError("the icon file holds no picture");
    if (Ico.size() < 6 + 16 * size_t(Count)) throw EPeError("the icon file ends in its directory");
    std::vector<TIconEntry> Entries;
    for (uint16_t I = 0; I < Count; ++I) {
        const uint8_t* E = Ico.data() + 6 + 16 * size_t(I);
        const uint32_t Size = GetLE32(E + 8), Offset = GetLE32(E + 12);
        if (Offset > Ico.size() || Size > Ico.size() - Offset || Size == 0)
            throw EPeError("an icon picture lies outside the icon file");
        TIconEntry Entry;
        std::copy(E, E + 12, Entry.Header);
        Entry.Picture.assign(Ico.begin() + Offset, Ico.begin() + Offset + Size);
        Entries.push_back(std::move(Entry));
    }
    return Entries;
}

// Members of a group icon resource (their RT_ICON numbers).
std::vector<uint16_t> GroupMembers(const TResource& Group) {
    std::vector<uint16_t> Ids;
    const std::vector<uint8_t>& D = Group.Data;
    if (D.size() < 6) return Ids;
    const uint16_t Count = GetLE16(D.data() + 4);
    for (uint16_t I = 0; I < Count && 6 + 14 * size_t(I) + 14 <= D.size(); ++I)
        Ids.push_back(GetLE16(D.data() + 6 + 14 * size_t(I) + 12));
    return Ids;
}

// One version block: length, value length, type, key, value, children.
class TVersionBlock {
  public:
    static std::vector<uint8_t> Make(const std::u16string& Key, const std::vector<uint8_t>& Value,
                                     uint16_t ValueLength, bool Text,
                                     const std::vector<std::vector<uint8_t>>& Children) {
        std::vector<uint8_t> B(6, 0);
        for (char16_t C : Key)
            Push16(B, uint16_t(C));
        Push16(B, 0);
        Pad(B);
        B.insert(B.end(), Value.begin(), Value.end());
        for (const auto& Child : Children) {
            Pad(B);
            B.insert(B.end(), Child.begin(), Child.end());
        }
        PutLE16(B.data(), uint16_t(B.size()));
        PutLE16(B.data() + 2, ValueLength);
        PutLE16(B.data() + 4, Text ? 1 : 0);
        return B;
    }
    static void Push16(std::vector<uint8_t>& B, uint16_t V) {
        B.push_back(uint8_t(V));
        B.push_back(uint8_t(V >> 8));
    }
    static void Push32(std::vector<uint8_t>& B, uint32_t V) {
        Push16(B, uint16_t(V));
        Push16(B, uint16_t(V >> 16));
    }
    static void Pad(std::vector<uint8_t>& B) {
        while (B.size() % 4)
            B.push_back(0);
    }
};

std::vector<uint8_t> StringBlock(const std::u16string& Key, const std::u16string& Value) {
    std::vector<uint8_t> V;
    for (char16_t C : Value)
        TVersionBlock::Push16(V, uint16_t(C));
    TVersionBlock::Push16(V, 0);
    return TVersionBlock::Make(Key, V, uint16_t(Value.size() + 1), true, {});
}

} // namespace

void SetIconGroup(TResourceTree& Tree, const std::vector<uint8_t>& Ico,
                  const std::string& GroupName) {
    const std::vector<TIconEntry> Entries = ReadIco(Ico);
    const TResId Group = TResId::Of(GroupName);
    uint16_t Language = 0x0409;
    if (const TResource* Old = Tree.Find(TResId::Of(rtGroupIcon), Group)) {
        Language = Old->Language;
        std::set<uint16_t> Shared;
        for (const TResource& R : Tree.Items)
            if (R.Type == TResId::Of(rtGroupIcon) && !(R.Name == Group))
                for (uint16_t Id : GroupMembers(R))
                    Shared.insert(Id);
        for (uint16_t Id : GroupMembers(*Old))
            if (!Shared.count(Id)) Tree.Remove(TResId::Of(rtIcon), TResId::Of(Id));
    }
    std::vector<uint8_t> Dir(6, 0);
    PutLE16(Dir.data() + 2, 1);
    PutLE16(Dir.data() + 4, uint16_t(Entries.size()));
    for (const TIconEntry& E : Entries) {
        const uint16_t Id = Tree.NextNumber(rtIcon);
        TResource Picture;
        Picture.Type = TResId::Of(rtIcon);
        Picture.Name = TResId::Of(Id);
        Picture.Language = Language;
        Picture.Data = E.Picture;
        Tree.Items.push_back(std::move(Picture));
        Dir.insert(Dir.end(), E.Header, E.Header + 12);
        TVersionBlock::Push16(Dir, Id);
    }
    Tree.Set(TResId::Of(rtGroupIcon), Group, std::move(Dir), Language);
}

std::vector<std::pair<uint16_t, uint16_t>> IconGroupSizes(const TResourceTree& Tree,
                                                          const std::string& GroupName) {
    std::vector<std::pair<uint16_t, uint16_t>> Sizes;
    const TResource* G = Tree.Find(TResId::Of(rtGroupIcon), TResId::Of(GroupName));
    if (!G || G->Data.size() < 6) return Sizes;
    const uint16_t Count = GetLE16(G->Data.data() + 4);
    for (uint16_t I = 0; I < Count && 6 + 14 * size_t(I) + 14 <= G->Data.size(); ++I) {
        const uint8_t* E = G->Data.data() + 6 + 14 * size_t(I);
        Sizes.emplace_back(E[0] ? E[0] : 256, E[1] ? E[1] : 256);
    }
    return Sizes;
}

std::vector<uint8_t> BuildVersionInfo(const TVersionText& Text) {
    uint32_t Numbers[4] = {0, 0, 0, 0};
    int Found = 0;
    for (size_t I = 0; I < Text.Version.size() && Found < 4;) {
        if (Text.Version[I] >= u'0' && Text.Version[I] <= u'9') {
            uint32_t N = 0;
            while (I < Text.Version.size() && Text.Version[I] >= u'0' && Text.Version[I] <= u'9') {
                N = std::min<uint32_t>(N * 10 + uint32_t(Text.Version[I] - u'0'), 0xFFFF);
                ++I;
            }
            Numbers[Found++] = N;
        } else {
            ++I;
        }
    }
    if (Found == 0) Numbers[0] = 1;
    const uint32_t MS = Numbers[0] << 16 | Numbers[1], LS = Numbers[2] << 16 | Numbers[3];
    std::vector<uint8_t> Fixed;
    for (uint32_t V :
         {0xFEEF04BDu, 0x00010000u, MS, LS, MS, LS, 0x3Fu, 0u, 0x00040004u, 1u, 0u, 0u, 0u})
        TVersionBlock::Push32(Fixed, V);

    std::vector<std::vector<uint8_t>> Strings;
    auto Add = [&](const char16_t* Key, const std::u16string& Value) {
        if (!Value.empty()) Strings.push_back(StringBlock(Key, Value));
    };
    Add(u"CompanyName", Text.Company);
    Add(u"FileDescription", Text.Description);
    Add(u"FileVersion", Text.Version);
    Add(u"InternalName", Text.FileName);
    Add(u"OriginalFilename", Text.FileName);
    Add(u"ProductName", Text.Description);
    Add(u"ProductVersion", Text.Version);
    Add(u"Comments", Text.Comments);
    const auto Table = TVersionBlock::Make(u"040904B0", {}, 0, true, Strings);
    const auto StringInfo = TVersionBlock::Make(u"StringFileInfo", {}, 0, true, {Table});
    std::vector<uint8_t> Translation;
    TVersionBlock::Push16(Translation, 0x0409);
    TVersionBlock::Push16(Translation, 1200);
    const auto Var = TVersionBlock::Make(u"Translation", Translation, 4, false, {});
    const auto VarInfo = TVersionBlock::Make(u"VarFileInfo", {}, 0, true, {Var});
    return TVersionBlock::Make(u"VS_VERSION_INFO", Fixed, uint16_t(Fixed.size()), false,
                               {StringInfo, VarInfo});
}

namespace {

// Walks version blocks, collecting String entries (blocks of type 1 with
// a value under a string table).
void WalkVersion(const std::vector<uint8_t>& D, size_t At, size_t End, int Depth,
                 std::vector<std::pair<std::u16string, std::u16string>>& Out) {
    if (Depth > 4) throw EPeError("the version resource is nested too deeply");
    while (At + 6 <= End) {
        const uint16_t Length = GetLE16(D.data() + At);
        const uint16_t ValueLength = GetLE16(D.data() + At + 2);
        const uint16_t Type = GetLE16(D.data() + At + 4);
        if (Length < 6 || At + Length > End)
            throw EPeError("a version block lies outside its parent");
        const size_t BlockEnd = At + Length;
        size_t P = At + 6;
        std::u16string Key;
        while (P + 2 <= BlockEnd && GetLE16(D.data() + P) != 0) {
            Key.push_back(char16_t(GetLE16(D.data() + P)));
            P += 2;
        }
        P += 2;
        P = (P + 3) & ~size_t(3);
        if (Depth == 3 && Type == 1) {
            std::u16string Value;
            for (uint16_t I = 0; I < ValueLength && P + 2 <= BlockEnd; ++I, P += 2) {
                const uint16_t C = GetLE16(D.data() + P);
                if (C == 0) break;
                Value.push_back(char16_t(C));
            }
            Out.emplace_back(Key, Value);
        } else {
            P += Type == 1 ? size_t(ValueLength) * 2 : ValueLength;
            P = (P + 3) & ~size_t(3);
            if (P < BlockEnd) WalkVersion(D, P, BlockEnd, Depth + 1, Out);
        }
        At = (BlockEnd + 3) & ~size_t(3);
    }
}

} // namespace

std::vector<std::pair<std::u16string, std::u16string>>
VersionStrings(const std::vector<uint8_t>& Resource) {
    std::vector<std::pair<std::u16string, std::u16string>> Out;
    WalkVersion(Resource, 0, Resource.size(), 0, Out);
    return Out;
}

std::u16string Utf16(const std::string& S) {
    std::u16string Out;
    for (size_t I = 0; I < S.size();) {
        const unsigned char C = S[I];
        uint32_t Code = 0xFFFD;
        size_t N = 1;
        if (C < 0x80) {
            Code = C;
        } else if ((C >> 5) == 6 && I + 1 < S.size()) {
            Code = (C & 0x1F) << 6 | (S[I + 1] & 0x3F);
            N = 2;
        } else if ((C >> 4) == 14 && I + 2 < S.size()) {
            Code = (C & 0x0F) << 12 | (S[I + 1] & 0x3F) << 6 | (S[I + 2] & 0x3F);
            N = 3;
        } else if ((C >> 3) == 30 && I + 3 < S.size()) {
            Code = (C & 0x07) << 18 | (S[I + 1] & 0x3F) << 12 | (S[I + 2] & 0x3F) << 6 |
                   (S[I + 3] & 0x3F);
            N = 4;
        }
        I += N;
        if (Code >= 0x10000 && Code <= 0x10FFFF) {
            Code -= 0x10000;
            Out.push_back(char16_t(0xD800 + (Code >> 10)));
            Out.push_back(char16_t(0xDC00 + (Code & 0x3FF)));
        } else {
            Out.push_back(char16_t(Code > 0xFFFF ? 0xFFFD : Code));
        }
    }
    return Out;
}

std::string Utf8(const std::u16string& T) {
    std::string Out;
    for (size_t I = 0; I < T.size(); ++I) {
        uint32_t C = T[I];
        if (C >= 0xD800 && C < 0xDC00 && I + 1 < T.size() && T[I + 1] >= 0xDC00 &&
            T[I + 1] < 0xE000)
            C = 0x10000 + ((C - 0xD800) << 10) + (T[++I] - 0xDC00);
        if (C < 0x80) {
            Out.push_back(char(C));
        } else if (C < 0x800) {
            Out.push_back(char(0xC0 | C >> 6));
            Out.push_back(char(0x80 | (C & 0x3F)));
        } else if (C < 0x10000) {
            Out.push_back(char(0xE0 | C >> 12));
            Out.push_back(char(0x80 | ((C >> 6) & 0x3F)));
            Out.push_back(char(0x80 | (C & 0x3F)));
        } else {
            Out.push_back(char(0xF0 | C >> 18));
            Out.push_back(char(0x80 | ((C >> 12) & 0x3F)));
            Out.push_back(char(0x80 | ((C >> 6) & 0x3F)));
            Out.push_back(char(0x80 | (C & 0x3F)));
        }
    }
    return Out;
}
