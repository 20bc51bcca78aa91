// Everything one restore shows to its caller, recorded so that the restore
// through the member index can be compared with the walk from the header:
// the result or the exception, the output, the error code and the texts
// reported, the progress events and the component's state afterwards.
#pragma once

#include "duoleaf/archive/backup.h"

#include <sstream>
#include <string>
#include <vector>

struct TRestoreRun {
    std::string thrown; // "" or the exception's kind and message
    bool result = false;
    std::string out;
    int errorCode = 0;
    std::vector<std::string> reports;
    std::vector<std::string> progress; // "file percent" per event
    int membersRead = 0;
    std::string currentFileName;
    int64_t bytesDone = 0;
    int32_t totalSize = 0, fileCount = 0;
    bool continueFlag = false;

    // One readable text, so a difference shows where it is.
    std::string Text() const {
        std::ostringstream s;
        s << "thrown=" << thrown << " result=" << result << " error=" << errorCode
          << " membersRead=" << membersRead << " current=" << currentFileName
          << " bytesDone=" << bytesDone << " total=" << totalSize << " count=" << fileCount
          << " continue=" << continueFlag << " out=" << out.size() << ":" << out;
        for (const std::string& r : reports)
            s << "\nreport " << r;
        for (const std::string& p : progress)
            s << "\nprogress " << p;
        return s.str();
    }
};

// Restores name from archive (from its position) into out through backup;
// a progress handler records every event and stops the restore at event
// stopAt (counted from 1; 0: never). Without withProgress no progress
// handler is set.
inline TRestoreRun RunRestore(TBackupFile& backup, TStream& archive, TStream& out,
                              const std::string& name, int stopAt = 0, bool withProgress = true) {
    TRestoreRun r;
    backup.OnError = [&](TObject*, int, const std::string& text) { r.reports.push_back(text); };
    backup.OnProgress = nullptr;
    if (withProgress)
        backup.OnProgress = [&](TObject*, const std::string& file, TPercentage p, bool& go) {
            r.progress.push_back(file + " " + std::to_string(p));
            if (static_cast<int>(r.progress.size()) == stopAt) go = false;
        };
    try {
        r.result = backup.RestoreFileToStream(archive, out, name);
    } catch (const EBackupError& e) {
        r.thrown = std::string("EBackupError ") + e.what();
    } catch (const EStreamError& e) {
        r.thrown = std::string("EStreamError ") + e.what();
    }
    const int64_t size = out.Size();
    r.out.resize(static_cast<size_t>(size));
    out.SetPosition(0);
    if (size > 0) out.ReadBuffer(r.out.data(), static_cast<int32_t>(size));
    r.errorCode = backup.ErrorCode();
    r.membersRead = backup.MembersRead();
    r.currentFileName = backup.CurrentFileName();
    r.bytesDone = backup.BytesDone();
    r.totalSize = backup.TotalSize();
    r.fileCount = backup.FileCount();
    r.continueFlag = backup.ContinueFlag();
    return r;
}
