// member_index: the walk on from where the index ends (see member_index.h).
#include "duoleaf/archive/member_index.h"

#include "base/ascii.h"

namespace {

// Extends the index by walking the archive from where the previous request stopped, recording each
// member passed. Requests for names already met are answered from the map without touching the
// walk. Once the walk has ended, for whatever reason, it is not resumed.
std::string NamePart(const std::string& path) {
    const size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

bool TMemberIndex::Header(TArchiveWalk& walk, TArchiveHeader& header) {
    // Set before the read, so a damaged header is remembered and not read again.
    if (!headerRead_) {
        headerRead_ = true;
        try {
            header_ = walk.ReadHeader();
            resume_ = walk.Offset();
        } catch (const EArchiveDamage&) {
            headerBad_ = true;
        }
    }
    header = header_;
    return !headerBad_;
}

int TMemberIndex::Find(TArchiveWalk& walk, const std::string& lowerName) {
    if (auto it = first_.find(lowerName); it != first_.end()) return it->second;
    // A damaged member never enters first_, so it is compared by name here, on this call and on
    // later ones.
    auto damagedMatch = [&] {
        const bool match =
            end_ == ieMemberDamage && LowerCaseAscii(members_.back().FileName) == lowerName;
        return match ? static_cast<int>(members_.size()) - 1 : -1;
    };
    if (end_ != ieOpen) return damagedMatch();
    walk.MoveTo(resume_);
    for (;;) {
        try {
            if (!walk.NextEntry()) {
                end_ = ieEndMarker;
                return -1;
            }
        } catch (const EArchiveDamage&) {
            end_ = ieHeadCut;
            return -1;
        }
        TIndexedMember m;
        m.FileName = NamePart(walk.Entry().StoredName);
        m.TagOffset = walk.Offset();
        try {
            walk.BeginMember(false);
            TMemberBlock block;
            while (walk.NextBlock(block)) {
            }
        } catch (const EArchiveDamage&) {
            m.Damaged = true;
        }
        m.Lzrw = walk.Entry().Kind == "ECS";
        m.Blocks = walk.Entry().Blocks;
        const std::string lower = LowerCaseAscii(m.FileName);
        // One sum more than there are members: a zlib member of 3 blocks adds 49152 to the last
        // sum, an "ECS" member repeats it.
        zlibBytes_.push_back(zlibBytes_.back() +
                             (m.Lzrw ? 0 : int64_t{BackupBlockSize} * m.Blocks));
        members_.push_back(std::move(m));
        if (members_.back().Damaged) {
            end_ = ieMemberDamage;
            return damagedMatch();
        }
        // Moves on only after an undamaged member, so it points at an entry head.
        resume_ = walk.Offset();
        const int at = static_cast<int>(members_.size()) - 1;
        // emplace leaves an existing name alone, so the first of two members with one name wins.
        if (first_.emplace(lower, at).second && lower == lowerName) return at;
    }
}
