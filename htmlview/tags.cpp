// The tag names and their lookup (see tags.h).
#include "htmlview/tags.h"

#include <iterator>

namespace {

// Indexed by THtTagId: the empty first entry stands for tgUnknown, which keeps names and ids in
// step.
constexpr std::string_view kTagNames[] = {"",
#define HT_TAG_NAME(id, name) #name,
                                          HT_TAG_LIST(HT_TAG_NAME)
#undef HT_TAG_NAME
};
static_assert(std::size(kTagNames) == tgCount && tgCount <= 128);

// Starts by comparing entries 1 and 2, past the empty one; the strict less-than rejects duplicates
// too.
constexpr bool NamesSorted() {
    for (size_t i = 2; i < std::size(kTagNames); ++i)
        if (!(kTagNames[i - 1] < kTagNames[i])) return false;
    return true;
}
static_assert(NamesSorted(), "HT_TAG_LIST must stay sorted by name");

constexpr size_t kLongestTagName = 10; // blockquote, plaintext
constexpr bool NamesFit() {
    for (std::string_view n : kTagNames)
        if (n.size() > kLongestTagName) return false;
    return true;
}
static_assert(NamesFit());

// Seeded with the length; unsigned overflow just wraps. "a" gives 1 * 33 + 97 = 130, so its search
// starts at slot 130.
constexpr unsigned TagHash(std::string_view s) {
    unsigned h = static_cast<unsigned>(s.size());
    for (char c : s)
        h = h * 33 + static_cast<unsigned char>(c);
    return h;
}

// Open addressing over the names' hashes, filled at compile time.
struct TagIndex {
    static constexpr unsigned kSize = 256;
    unsigned char Slot[kSize] = {};
    constexpr TagIndex() {
        for (unsigned id = 1; id < tgCount; ++id) {
            unsigned h = TagHash(kTagNames[id]) % kSize;
            // A slot of 0 is free, since id 0 is not stored; a collision moves on, from 255 round
            // to 0.
            while (Slot[h])
                h = (h + 1) % kSize;
            Slot[h] = static_cast<unsigned char>(id);
        }
    }
};
constexpr TagIndex kTagIndex;
static_assert(tgCount < TagIndex::kSize / 2, "keep the index sparse");

} // namespace

// Probes as the constructor did, and ends at the first free slot, which the sparse index
// guarantees. Case counts: "DIV" gives tgUnknown.
THtTagId TagIdOf(std::string_view name) {
    if (name.empty() || name.size() > kLongestTagName) return tgUnknown;
    for (unsigned h = TagHash(name) % TagIndex::kSize; kTagIndex.Slot[h];
         h = (h + 1) % TagIndex::kSize)
        if (kTagNames[kTagIndex.Slot[h]] == name) return static_cast<THtTagId>(kTagIndex.Slot[h]);
    return tgUnknown;
}
