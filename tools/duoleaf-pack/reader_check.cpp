// reader_check: telling duoleaf from other programs (see reader_check.h).
#include "tools/duoleaf-pack/reader_check.h"

#include "duoleaf/archive/backup.h"
#include "tools/duoleaf-pack/archive_index.h"
#include "tools/duoleaf-pack/stub_branding.h"

#include <algorithm>
#include <cstring>

namespace fs = std::filesystem;

std::vector<fs::path> DefaultReaderPlaces(const fs::path& toolFolder) {
    if (toolFolder.empty()) return {};
    // The tool is built at <build>/tools/duoleaf-pack/, the reader at
    // <build>/duoleaf/app/; the presets put the builds side by side.
    const fs::path build = toolFolder.parent_path().parent_path();
    return {toolFolder / "duoleaf.exe", build / "duoleaf" / "app" / "duoleaf.exe",
            build.parent_path() / "win32" / "duoleaf" / "app" / "duoleaf.exe"};
}

std::string CheckReader(TStream& program) {
    const int64_t size = program.Size();
    std::string bytes(static_cast<size_t>(std::min<int64_t>(size, int64_t(1) << 30)), '\0');
    program.SetPosition(0);
    if (!bytes.empty() &&
        program.Read(bytes.data(), static_cast<int32_t>(bytes.size())) != int64_t(bytes.size()))
        return "cannot be read";
    if (bytes.size() < 2 || bytes[0] != 'M' || bytes[1] != 'Z') return "is not a Windows program";
    const std::string_view mark(DuoleafReaderMark);
    if (std::search(bytes.begin(), bytes.end(), mark.begin(), mark.end()) == bytes.end())
        return "is not the duoleaf reader (a book appended to it would not open)";
    // Checked before the book test: a signed book is refused for this too.
    if (IsSignedProgram(std::vector<uint8_t>(bytes.begin(), bytes.end())))
        return "is signed: adding a book would break its signature (use an unsigned "
               "duoleaf.exe and sign the finished book with --sign)";
    // A book already: its archive walks to its end marker.
    try {
        const uint32_t offset = ReadArchiveOffset(program);
        program.SetPosition(offset);
        if (!IndexArchive(program).Entries.empty())
            return "is a duoleaf book already; give the duoleaf reader itself";
    } catch (const std::exception&) {
    }
    return "";
}
