// The resource section format: reading its directory tree into a flat list
// and laying a list out again.
#include "tools/peimage/resources.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/littleendian.h"
#include "tools/peimage/peimage.h"

TResId TResId::Of(const std::string& Ascii) {
    TResId R;
    R.IsNumber = false;
    for (unsigned char C : Ascii)
        R.Name.push_back(char16_t(C));
    return R;
}

bool TResId::operator<(const TResId& O) const {
    if (IsNumber != O.IsNumber) return !IsNumber;
    return IsNumber ? Number < O.Number : Name < O.Name;
}

std::string TResId::Text() const {
    if (IsNumber) return std::to_string(Number);
    std::string S;
    for (char16_t C : Name)
        S.push_back(C >= 0x20 && C < 0x7F ? char(C) : '?');
    return S;
}

namespace {

// Reads within the section only.
class TSectionReader {
  public:
    explicit TSectionReader(const std::vector<uint8_t>& B) : B(B) {}
    uint32_t U32(size_t At) const {
        Need(At, 4);
        return GetLE32(B.data() + At);
    }
    uint16_t U16(size_t At) const {
        Need(At, 2);
        return GetLE16(B.data() + At);
    }
    void Need(size_t At, size_t N) const {
        if (At > B.size() || N > B.size() - At)
            throw EPeError("the resource directory points outside its section");
    }

  private:
    const std::vector<uint8_t>& B;
};

TResId ReadId(const TSectionReader& R, uint32_t Field) {
    if (!(Field & 0x80000000u)) return TResId::Of(uint16_t(Field & 0xFFFF));
    const size_t At = Field & 0x7FFFFFFF;
    const uint16_t Length = R.U16(At);
    TResId Id;
    Id.IsNumber = false;
    R.Need(At + 2, size_t(Length) * 2);
    for (uint16_t I = 0; I < Length; ++I)
        Id.Name.push_back(char16_t(R.U16(At + 2 + 2 * size_t(I))));
    return Id;
}

struct TEntry {
    TResId Id;
    uint32_t Target; // offset; high bit: a subdirectory
};

std::vector<TEntry> ReadDirectory(const TSectionReader& R, size_t At, std::set<size_t>& Seen) {
    if (!Seen.insert(At).second) throw EPeError("the resource directory loops");
    const uint32_t Named = R.U16(At + 12), Numbered = R.U16(At + 14);
    std::vector<TEntry> Entries;
    for (uint32_t I = 0; I < Named + Numbered; ++I) {
        const size_t E = At + 16 + 8 * size_t(I);
        Entries.push_back({ReadId(R, R.U32(E)), R.U32(E + 4)});
    }
    return Entries;
}

void Put16(std::vector<uint8_t>& B, size_t At, uint16_t V) {
    PutLE16(B.data() + At, V);
}
void Put32(std::vector<uint8_t>& B, size_t At, uint32_t V) {
    PutLE32(B.data() + At, V);
}

size_t Align(size_t N, size_t A) {
    return (N + A - 1) / A * A;
}

} // namespace

TResourceTree TResourceTree::Parse(const std::vector<uint8_t>& Section, uint32_t SectionRva) {
    TResourceTree Tree;
    const TSectionReader R(Section);
    std::set<size_t> Seen;
    for (const TEntry& Type : ReadDirectory(R, 0, Seen)) {
        if (!(Type.Target & 0x80000000u)) throw EPeError("a resource type has no directory");
        for (const TEntry& Name : ReadDirectory(R, Type.Target & 0x7FFFFFFF, Seen)) {
            if (!(Name.Target & 0x80000000u)) throw EPeError("a resource name has no directory");
            for (const TEntry& Lang : ReadDirectory(R, Name.Target & 0x7FFFFFFF, Seen)) {
                if (Lang.Target & 0x80000000u)
                    throw EPeError("the resource directory is deeper than three levels");
                const uint32_t Rva = R.U32(Lang.Target), Size = R.U32(Lang.Target + 4);
                if (Rva < SectionRva) throw EPeError("resource data lies outside its section");
                R.Need(Rva - SectionRva, Size);
                TResource Res;
                Res.Type = Type.Id;
                Res.Name = Name.Id;
                Res.Language = Lang.Id.IsNumber ? Lang.Id.Number : 0;
                Res.CodePage = R.U32(Lang.Target + 8);
                Res.Data.assign(Section.begin() + (Rva - SectionRva),
                                Section.begin() + (Rva - SectionRva + Size));
                Tree.Items.push_back(std::move(Res));
            }
        }
    }
    return Tree;
}

std::vector<uint8_t> TResourceTree::Build(uint32_t SectionRva) const {
    // Types -> names -> languages -> item index, each level sorted.
    std::map<TResId, std::map<TResId, std::map<uint16_t, size_t>>> Levels;
    for (size_t I = 0; I < Items.size(); ++I)
        Levels[Items[I].Type][Items[I].Name][Items[I].Language] = I;

    auto DirSize = [](size_t Entries) { return 16 + 8 * Entries; };
    size_t DirBytes = DirSize(Levels.size());
    size_t Leaves = 0;
    for (const auto& [Type, Names] : Levels) {
        DirBytes += DirSize(Names.size());
        for (const auto& [Name, Langs] : Names) {
            DirBytes += DirSize(Langs.size());
            Leaves += Langs.size();
        }
    }
    const size_t DataEntries = DirBytes;
    size_t Strings = DataEntries + 16 * Leaves;
    std::map<std::u16string, size_t> StringAt;
    size_t End = Strings;
    auto AddString = [&](const TResId& Id) {
        if (Id.IsNumber || StringAt.count(Id.Name)) return;
        StringAt[Id.Name] = End;
        End += 2 + 2 * Id.Name.size();
    };
    for (const auto& [Type, Names] : Levels) {
        AddString(Type);
        for (const auto& [Name, Langs] : Names)
            AddString(Name);
    }
    End = Align(End, 8);
    std::vector<size_t> DataAt(Items.size());
    for (const auto& [Type, Names] : Levels)
        for (const auto& [Name, Langs] : Names)
            for (const auto& [Lang, Index] : Langs) {
                DataAt[Index] = End;
                End = Align(End + Items[Index].Data.size(), 8);
            }
    if (End > 0x7FFFFFFF || uint64_t(SectionRva) + End > 0xFFFFFFFFull)
        throw EPeError("the resources are too large for a PE image");

    std::vector<uint8_t> B(End, 0);
    for (const auto& [Text, At] : StringAt) {
        Put16(B, At, uint16_t(Text.size()));
        for (size_t I = 0; I < Text.size(); ++I)
            Put16(B, At + 2 + 2 * I, uint16_t(Text[I]));
    }
    auto IdField = [&](const TResId& Id) {
        return Id.IsNumber ? uint32_t(Id.Number) : 0x80000000u | uint32_t(StringAt.at(Id.Name));
    };
    // Writes a directory header at At for Ids (sorted, named first).
    auto Header = [&](size_t At, size_t Named, size_t Numbered) {
        Put16(B, At + 12, uint16_t(Named));
        Put16(B, At + 14, uint16_t(Numbered));
    };
    size_t NextDir = DirSize(Levels.size());
    size_t NextLeaf = DataEntries;
    size_t TypeEntry = 16;
    size_t NamedTypes = 0;
    for (const auto& [Type, Names] : Levels)
        NamedTypes += Type.IsNumber ? 0 : 1;
    Header(0, NamedTypes, Levels.size() - NamedTypes);
    for (const auto& [Type, Names] : Levels) {
        const size_t NameDir = NextDir;
        NextDir += DirSize(Names.size());
        Put32(B, TypeEntry, IdField(Type));
        Put32(B, TypeEntry + 4, 0x80000000u | uint32_t(NameDir));
        TypeEntry += 8;
        size_t NamedNames = 0;
        for (const auto& [Name, Langs] : Names)
            NamedNames += Name.IsNumber ? 0 : 1;
        Header(NameDir, NamedNames, Names.size() - NamedNames);
        size_t NameEntry = NameDir + 16;
        for (const auto& [Name, Langs] : Names) {
            const size_t LangDir = NextDir;
            NextDir += DirSize(Langs.size());
            Put32(B, NameEntry, IdField(Name));
            Put32(B, NameEntry + 4, 0x80000000u | uint32_t(LangDir));
            NameEntry += 8;
            Header(LangDir, 0, Langs.size());
            size_t LangEntry = LangDir + 16;
            for (const auto& [Lang, Index] : Langs) {
                Put32(B, LangEntry, Lang);
                Put32(B, LangEntry + 4, uint32_t(NextLeaf));
                LangEntry += 8;
                const TResource& Res = Items[Index];
                Put32(B, NextLeaf, SectionRva + uint32_t(DataAt[Index]));
                Put32(B, NextLeaf + 4, uint32_t(Res.Data.size()));
                Put32(B, NextLeaf + 8, Res.CodePage);
                NextLeaf += 16;
                std::copy(Res.Data.begin(), Res.Data.end(), B.begin() + ptrdiff_t(DataAt[Index]));
            }
        }
    }
    return B;
}

TResource* TResourceTree::Find(const TResId& Type, const TResId& Name) {
    for (TResource& R : Items)
        if (R.Type == Type && R.Name == Name) return &R;
    return nullptr;
}

const TResource* TResourceTree::Find(const TResId& Type, const TResId& Name) const {
    return const_cast<TResourceTree*>(this)->Find(Type, Name);
}

void TResourceTree::Set(const TResId& Type, const TResId& Name, std::vector<uint8_t> Data,
                        uint16_t Language) {
    TResource* Old = Find(Type, Name);
    const uint16_t Lang = Old ? Old->Language : Language;
    const uint32_t CodePage = Old ? Old->CodePage : 0;
    Remove(Type, Name);
    TResource R;
    R.Type = Type;
    R.Name = Name;
    R.Language = Lang;
    R.CodePage = CodePage;
    R.Data = std::move(Data);
    Items.push_back(std::move(R));
}

size_t TResourceTree::Remove(const TResId& Type, const TResId& Name) {
    const size_t Before = Items.size();
    Items.erase(
        std::remove_if(Items.begin(), Items.end(),
                       [&](const TResource& R) { return R.Type == Type && R.Name == Name; }),
        Items.end());
    return Before - Items.size();
}

uint16_t TResourceTree::NextNumber(uint16_t Type) const {
    uint32_t Next = 1;
    for (const TResource& R : Items)
        if (R.Type == TResId::Of(Type) && R.Name.IsNumber)
            Next = std::max<uint32_t>(Next, uint32_t(R.Name.Number) + 1);
    if (Next > 0xFFFF) throw EPeError("no resource number is left");
    return uint16_t(Next);
}
