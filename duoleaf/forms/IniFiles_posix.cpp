// What the INI files need from POSIX (see IniFilesSystem.h).
#include <sys/stat.h>
#include <unistd.h>

#include "duoleaf/forms/IniFilesSystem.h"
#include "duoleaf/forms/UnicodeText.h"

// Answers the INI code's system questions with POSIX calls: one stat supplies the whole file
// stamp, and the text conversions go straight to the UTF-8 helpers. A path that stat rejects, or
// that is no regular file, yields the default stamp.
TIniFileStamp IniFileStamp(const std::string& path) {
    TIniFileStamp s;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
    // Joins seconds and nanoseconds into one count: 2 s and 5 ns give 2000000005.
    auto ns = [](const timespec& t) {
        return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
    };
    s.Exists = true;
    s.Size = static_cast<uint64_t>(st.st_size);
    s.Written = ns(st.st_mtim);
    s.Changed = ns(st.st_ctim);
    s.Id = static_cast<uint64_t>(st.st_ino);
    s.Volume = static_cast<uint64_t>(st.st_dev);
    return s;
}

std::u16string AnsiToUtf16(const std::string& s) {
    return Utf8ToUtf16(s);
}

std::string Utf16ToAnsi(const std::u16string& w) {
    return Utf16ToUtf8(w);
}

unsigned long IniProcessId() {
    return static_cast<unsigned long>(getpid());
}
