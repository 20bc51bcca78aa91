// The resources of an executable as a flat list (type, name, language,
// data), and the resource section format both ways: Parse reads a
// section's directory tree, Build lays one out for a given address.
//
// Build writes the layout the system's loader and resource tools expect:
// the three directory levels (types, names, languages) with named entries
// before numbered ones, each group sorted, then the data entries, the name
// strings, and the data, each datum aligned to 8 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Resource types used here.
constexpr uint16_t rtCursor = 1;
constexpr uint16_t rtIcon = 3;
constexpr uint16_t rtRcData = 10;
constexpr uint16_t rtGroupCursor = 12;
constexpr uint16_t rtGroupIcon = 14;
constexpr uint16_t rtVersion = 16;
constexpr uint16_t rtManifest = 24;

// A type or name: a number, or a string (UTF-16).
struct TResId {
    bool IsNumber = true;
    uint16_t Number = 0;
    std::u16string Name;

    static TResId Of(uint16_t N) { return TResId{true, N, {}}; }
    static TResId Of(const std::string& Ascii);
    bool operator==(const TResId& O) const {
        return IsNumber == O.IsNumber && (IsNumber ? Number == O.Number : Name == O.Name);
    }
    // Named before numbered; names by code unit, numbers by value.
    bool operator<(const TResId& O) const;
    // "10", or the name in ASCII ('?' for other characters).
    std::string Text() const;
};

struct TResource {
    TResId Type;
    TResId Name;
    uint16_t Language = 0;
    uint32_t CodePage = 0;
    std::vector<uint8_t> Data;
};

class TResourceTree {
  public:
    std::vector<TResource> Items;

    // Reads the directory tree of a resource section. Section holds the
    // section's bytes, SectionRva its address; data entries give addresses
    // that must lie inside it. Throws EPeError for a tree that points
    // outside the section, loops, or is deeper than three levels.
    static TResourceTree Parse(const std::vector<uint8_t>& Section, uint32_t SectionRva);
    // The section bytes for the current items placed at SectionRva.
    std::vector<uint8_t> Build(uint32_t SectionRva) const;

    // The first resource of that type and name (any language), or nullptr.
    TResource* Find(const TResId& Type, const TResId& Name);
    const TResource* Find(const TResId& Type, const TResId& Name) const;
    // Sets the data of that resource (language Language when it is new),
    // adding it when there is none; every other language of it goes.
    void Set(const TResId& Type, const TResId& Name, std::vector<uint8_t> Data,
             uint16_t Language = 0x0409);
    // Removes every resource of that type and name; returns how many.
    size_t Remove(const TResId& Type, const TResId& Name);
    // The lowest number above every numbered name of Type.
    uint16_t NextNumber(uint16_t Type) const;
};
