// Reading and writing book files.
#include "tools/pagorix-pack/bookfile.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "base/files.h"
#include "tools/pagorix-pack/fonts.h"
#include "tools/peimage/branding.h"
#include "tools/peimage/peimage.h"

// Moves a book between disk and memory, either as bare resource bytes or embedded in a Windows
// executable. BookResource tells the two forms apart by the MZ signature and extracts the book;
// BookExecutable goes the other way and returns a new executable in memory. WriteFileDurably then
// puts bytes on disk, touching the target path only by its final rename. Errors from the
// executable parser are turned into ETypesetError, so callers need not know EPeError.
std::vector<uint8_t> ReadWholeFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In) throw ETypesetError("cannot read \"" + Path + "\"");
    std::vector<uint8_t> B((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // The iterators stop alike at end of file and on a read error, so bad() is what tells a
    // cut-short read from a complete one.
    if (In.bad()) throw ETypesetError("cannot read \"" + Path + "\"");
    return B;
}

void WriteFileDurably(const std::string& Path, const std::vector<uint8_t>& Bytes,
                      const std::function<void(const std::string& Partial)>& Finish) {
    const std::string Partial = Path + ".partial";
    auto Fail = [&](const std::string& Why) {
        std::remove(Partial.c_str());
        throw ETypesetError("cannot write \"" + Path + "\": " + Why);
    };
    std::FILE* F = std::fopen(Partial.c_str(), "wb");
    if (!F) Fail(ErrnoText());
    if (!Bytes.empty() && std::fwrite(Bytes.data(), 1, Bytes.size(), F) != Bytes.size()) {
        // The reason is taken before fclose, which may change errno.
        const std::string Why = ErrnoText();
        std::fclose(F);
        Fail(Why);
    }
    // Finish gets a path, so our handle is closed first. Reopening with "rb+" gives a writable
    // handle for the flush without truncating what Finish left.
    if (Finish) {
        if (std::fclose(F) != 0) Fail(ErrnoText());
        try {
            Finish(Partial);
        } catch (...) {
            std::remove(Partial.c_str());
            throw;
        }
        F = std::fopen(Partial.c_str(), "rb+");
        if (!F) Fail(ErrnoText());
    }
    // The flush must precede the rename, or a crash could leave Path naming data that never
    // reached the disk.
    const std::string Sync = SyncFileToDisk(F);
    if (!Sync.empty()) {
        std::fclose(F);
        Fail(Sync);
    }
    if (std::fclose(F) != 0) Fail(ErrnoText());
    const std::string Moved = RenameOver(Partial, Path);
    if (!Moved.empty()) Fail(Moved);
}

std::vector<uint8_t> BookResource(const std::vector<uint8_t>& File) {
    // Anything without the signature, even an empty file, is returned unchecked.
    if (File.size() < 2 || File[0] != 'M' || File[1] != 'Z') return File;
    try {
        const TPeImage Image(File);
        const TResource* R = Image.Resources().Find(TResId::Of(rtRcData), TResId::Of("PAGORIX"));
        if (!R) throw ETypesetError("the executable carries no book (no RCDATA \"PAGORIX\")");
        return R->Data;
    } catch (const EPeError& E) {
        throw ETypesetError(E.what());
    }
}

std::vector<uint8_t> BookExecutable(const std::vector<uint8_t>& Reader,
                                    const std::vector<uint8_t>& Book, const TBookIdentity& Id,
                                    const std::vector<uint8_t>& Icon, const std::string& FileName) {
    try {
        TPeImage Image(Reader);
        if (Image.IsSigned())
            throw ETypesetError("the reader is signed; adding the book would break its signature "
                                "(use an unsigned reader and sign the finished book)");
        TResourceTree& Tree = Image.Resources();
        Tree.Set(TResId::Of(rtRcData), TResId::Of("PAGORIX"), Book);
        TVersionText V;
        V.Description = Utf16(Id.Title);
        V.Company = Utf16(Id.Publisher);
        V.Comments = Utf16(Id.Author);
        V.Version = Utf16(Id.Edition);
        V.FileName = Utf16(FileName);
        Tree.Set(TResId::Of(rtVersion), TResId::Of(1), BuildVersionInfo(V));
        // With no icon given, the reader's own icon resources stay as they are.
        if (!Icon.empty()) SetIconGroup(Tree, Icon, "MAINICON");
        return Image.Write();
    } catch (const EPeError& E) {
        throw ETypesetError(E.what());
    }
}
