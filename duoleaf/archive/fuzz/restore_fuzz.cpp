// Fuzzes RestoreFileToStream over arbitrary archive bytes: every restore
// ends with a result, "Cannot read archive" or the stream's read error,
// never a read or write outside a buffer, and a failed restore that is not
// a plain miss is reported exactly once.
#include "duoleaf/archive/backup.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return -1;
    // The first byte picks the wanted name, so matches happen.
    static const char* const names[] = {"a", "page1.htm", "B.REA", "", "x\\y:z.gif"};
    const std::string wanted = size > 0 ? names[data[0] % 5] : "a";
    TMemoryStream archive, out;
    if (size > 1) archive.WriteBuffer(data + 1, static_cast<int32_t>(size - 1));
    archive.SetPosition(0);
    TBackupFile backup;
    int reports = 0;
    backup.OnError = [&](TObject*, int code, const std::string& text) {
        if ((code != 1 && code != 6) || text.empty()) std::abort();
        ++reports;
    };
    backup.OnProgress = [](TObject*, const std::string&, TPercentage p, bool&) {
        if (p < 0 || p > 100) std::abort();
    };
    try {
        const bool ok = backup.RestoreFileToStream(archive, out, wanted);
        if (ok && (reports != 0 || backup.ErrorCode() != 0)) std::abort();
        if (!ok && reports != (backup.ErrorCode() != 0 ? 1 : 0)) std::abort();
    } catch (const EBackupError&) {
        if (reports != 0) std::abort();
    } catch (const EStreamError&) {
        // Cut off before an entry head: raised, not reported.
        if (reports != 0 || backup.ErrorCode() != 0) std::abort();
    }
    if (backup.Busy()) std::abort();
    return 0;
}
