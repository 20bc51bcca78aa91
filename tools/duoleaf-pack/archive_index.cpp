// archive_index: a walk over the entries of a book archive.
#include "tools/duoleaf-pack/archive_index.h"

#include "duoleaf/archive/LZRW1KH.h"
#include "duoleaf/archive/backup.h"
#include "tools/duoleaf-pack/book_files.h"

namespace {

class TCursor {
public:
    explicit TCursor(TStream& s) : s_(s), start_(s.Position()), end_(s.Size()) { pos_ = start_; }

    int64_t Offset() const { return pos_ - start_; }

    void Need(int64_t n, const char* what) {
        if (n < 0 || n > end_ - pos_)
            throw EPackError("damaged archive: " + std::string(what) + " at archive offset " +
                             std::to_string(Offset()) + " runs past the end of the data");
    }
    int32_t Int32(const char* what) {
        uint8_t b[4];
        Need(4, what);
        if (s_.Read(b, 4) != 4) Need(end_, what);
        pos_ += 4;
        return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24));
    }
    std::string Bytes(int64_t n, const char* what) {
        Need(n, what);
        std::string r(static_cast<size_t>(n), '\0');
        if (n > 0 && s_.Read(r.data(), static_cast<int32_t>(n)) != n) Need(end_, what);
        pos_ += n;
        return r;
    }
    void Skip(int64_t n, const char* what) {
        Need(n, what);
        s_.Seek(n, soCurrent);
        pos_ += n;
    }

private:
    TStream& s_;
    int64_t start_, end_, pos_;
};

}  // namespace

std::string PrintableName(const std::string& stored) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(stored[i]);
        const bool beforeX = c == '\\' && i + 1 < stored.size() && (stored[i + 1] == 'x' || stored[i + 1] == 'X');
        if (c >= 0x20 && c <= 0x7E && !beforeX) {
            r += static_cast<char>(c);
        } else {
            r += "\\x";
            r += kHex[c >> 4];
            r += kHex[c & 15];
        }
    }
    return r;
}

TArchiveIndex IndexArchive(TStream& archive) {
    TCursor c(archive);
    TArchiveIndex index;
    try {
        const int32_t title = c.Int32("title length");
        c.Skip(title, "title");
        index.TotalSize = c.Int32("total size");
        index.FileCount = c.Int32("file count");
    } catch (const EPackError&) {
        throw EBackupError("Cannot read archive");
    }
    for (;;) {
        const int32_t nameLength = c.Int32("entry");
        if (nameLength == 0) break;
        if (nameLength < 0) continue;
        TArchiveEntry e;
        e.StoredName = c.Bytes(nameLength, "stored name");
        e.FileTime = static_cast<uint32_t>(c.Int32("file time"));
        const std::string tag = c.Bytes(4, "kind tag");
        e.Kind = tag.substr(0, tag.find('\0'));
        const int64_t dataAt = c.Offset();
        if (e.Kind == "EC2") {
            for (;;) {
                const int32_t l = c.Int32("block length");
                if (l == 0) break;
                const int64_t n = l < 0 ? -int64_t(l) : l;
                if (n > BackupBlockSize)
                    throw EPackError("damaged archive: a block of " + PrintableName(e.StoredName) + " is longer than " +
                                     std::to_string(BackupBlockSize) + " bytes");
                c.Skip(n, "block");
                ++e.Blocks;
            }
        } else if (e.Kind == "ECS") {
            int64_t remaining = c.Int32("chunk count");
            while (remaining > 0) {
                const int32_t n = c.Int32("chunk length");
                if (n < 0 || n > LzrwBufferSize)
                    throw EPackError("damaged archive: a chunk of " + PrintableName(e.StoredName) + " is longer than " +
                                     std::to_string(LzrwBufferSize) + " bytes");
                c.Skip(n, "chunk");
                remaining -= int64_t(n) + 4;
                ++e.Blocks;
            }
        } else {
            throw EPackError("damaged archive: " + PrintableName(e.StoredName) + " has the unknown kind \"" +
                             PrintableName(e.Kind) + "\"");
        }
        e.PackedSize = c.Offset() - dataAt;
        index.Entries.push_back(std::move(e));
    }
    return index;
}
