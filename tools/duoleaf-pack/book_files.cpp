// book_files: collecting a book's files (see the header).
#include "tools/duoleaf-pack/book_files.h"

#include "base/ascii.h"
#include "duoleaf/archive/backup.h"
#include "tools/duoleaf-pack/archive_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <limits>
#include <map>

namespace fs = std::filesystem;

namespace {

const char* const kBegin = "bookbegin.htm";
const char* const kEnd = "bookend.htm";

// Only the last extension counts, in either case: "P1.HTM" is a page, "p1.htm.bak" is not.
bool IsPageName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = LowerCaseAscii(name.substr(dot));
    return ext == ".htm" || ext == ".html" || ext == ".txt";
}

std::string Quoted(const fs::path& p) {
    std::string r(1, '"');
    r += p.string();
    r += '"';
    return r;
}

// Turns one path into a member description, or throws with the path and the reason. CollectBook
// runs it over every file before returning, so these errors come up before packing starts.
TBookFile Describe(const fs::path& path) {
    TBookFile f;
    f.Path = path;
    f.Name = path.filename().string();
    const std::string why = CheckMemberName(f.Name);
    if (!why.empty()) throw EPackError(Quoted(path) + ": " + why);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) throw EPackError(Quoted(path) + ": no such file");
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) throw EPackError(Quoted(path) + ": cannot read: " + ec.message());
    if (size > static_cast<uintmax_t>(std::numeric_limits<int32_t>::max()))
        throw EPackError(Quoted(path) + ": larger than the archive can hold (2 GB)");
    f.Size = static_cast<int64_t>(size);
    struct stat st {};
    // If stat fails the time is taken as 0, which DosFileTime turns into 1 January 1980; a missing
    // date does not stop the build.
    f.FileTime = DosFileTime(stat(path.string().c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0);
    // Found unreadable now rather than after half the book is packed.
    OpenToRead(path);
    f.StoredName = StoredPathOf(path);
    return f;
}

bool SameFile(const fs::path& a, const std::vector<fs::path>& list) {
    std::error_code ec;
    // Compares the files themselves, so a link or another spelling of the path still matches.
    // Missing entries are passed over, since equivalence needs files that exist.
    for (const fs::path& b : list)
        if (fs::exists(b, ec) && fs::equivalent(a, b, ec)) return true;
    return false;
}

// Also true for a file that does not exist (yet): the output before the
// first build.
bool SamePath(const fs::path& a, const std::vector<fs::path>& list) {
    std::error_code ec;
    // The comparison by text comes first because it works without the file being there; SameFile
    // then catches links.
    const fs::path na = fs::absolute(a, ec).lexically_normal();
    for (const fs::path& b : list)
        if (fs::absolute(b, ec).lexically_normal() == na) return true;
    return SameFile(a, list);
}

// The regular, visible files of a folder, in natural order of their names.
std::vector<fs::path> FolderFiles(const fs::path& folder, const std::vector<fs::path>& skip) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || IsTemporaryFileName(name)) continue;
        if (!it->is_regular_file(ec)) continue;
        if (SameFile(it->path(), skip)) continue;
        files.push_back(it->path());
    }
    if (ec) throw EPackError(Quoted(folder) + ": cannot read the folder: " + ec.message());
    // Directory order is unspecified, so sorting is what makes the page order repeatable.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return NaturalLess(a.filename().string(), b.filename().string());
    });
    return files;
}

std::vector<std::string> ListLines(const fs::path& list) {
    // Opened once just for its error message, which carries the reason; a failed ifstream gives
    // none.
    OpenToRead(list);
    std::ifstream in(list, std::ios::binary);
    if (!in) throw EPackError(Quoted(list) + ": cannot read");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // The stream is binary, so a CRLF file leaves '\r' on each line. "  p1.htm \r" comes out
        // as "p1.htm"; spaces inside a name stay.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        lines.push_back(line.substr(start));
    }
    return lines;
}

} // namespace

std::unique_ptr<TFileStream> OpenToRead(const fs::path& path) {
    try {
        return std::make_unique<TFileStream>(path.string(), fmOpenRead);
    } catch (const EStreamError& e) {
        const std::string what = e.what();
        // Keeps only the part after the last ": " of the stream's message, because the quoted path
        // already stands in front.
        const size_t at = what.rfind(": ");
        throw EPackError(Quoted(path) + ": cannot read" +
                         (at == std::string::npos ? "" : what.substr(at)));
    }
}

bool IsTemporaryFileName(const std::string& name) {
    const std::string suffix = ".partial";
    // The length test must come first, or the subtraction would wrap for names shorter than the
    // suffix.
    return name.size() >= suffix.size() &&
           LowerCaseAscii(name.substr(name.size() - suffix.size())) == suffix;
}

// Returns the reason the name is refused, or an empty string when it can be used. The text leaves
// out the path, which Describe puts in front.
std::string CheckMemberName(const std::string& name) {
    if (name.empty()) return "empty file name";
    for (unsigned char c : name) {
        if (c < 0x20 || c > 0x7E)
            return "the file name is not plain ASCII, which readers on other code pages would not "
                   "find";
        if (c == '\\' || c == ':')
            return "the file name holds a \"\\\" or \":\", which the reader takes for a folder "
                   "separator";
    }
    return "";
}

// Orders names with runs of digits taken as numbers and letters without regard to case, so
// "page2.htm" comes before "page10.htm". Digit runs are compared as text and never converted, so
// their length cannot overflow anything.
bool NaturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsAsciiDigit(a[i]) && IsAsciiDigit(b[j])) {
            size_t i2 = i, j2 = j;
            while (i2 < a.size() && IsAsciiDigit(a[i2]))
                ++i2;
            while (j2 < b.size() && IsAsciiDigit(b[j2]))
                ++j2;
            // Compare the values: strip leading zeros, then length, then digits.
            size_t ia = i, jb = j;
            // Stops before the last digit, so "000" still compares as "0".
            while (ia + 1 < i2 && a[ia] == '0')
                ++ia;
            while (jb + 1 < j2 && b[jb] == '0')
                ++jb;
            // Without leading zeros the longer run is the larger number: "2" against "10" is
            // settled by 1 < 2. Equal lengths compare digit by digit.
            if (i2 - ia != j2 - jb) return i2 - ia < j2 - jb;
            const int c = a.compare(ia, i2 - ia, b, jb, j2 - jb);
            if (c != 0) return c < 0;
            i = i2;
            j = j2;
            continue;
        }
        const char x = LowerAscii(a[i]), y = LowerAscii(b[j]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        ++i;
        ++j;
    }
    // One name ran out first, and the shorter goes first: "page" before "page1".
    if ((i < a.size()) != (j < b.size())) return j < b.size();
    // Reached when the names differ only in case or leading zeros, such as "page01" and "page1".
    // The plain comparison gives them a fixed order, so sorting does not treat them as equal.
    return a < b;
}

std::string StoredPathOf(const fs::path& p) {
    std::error_code ec;
    // Works on the text of the path alone: "." and ".." are folded away, links are not followed,
    // and the file need not exist, as the generated page list does not.
    fs::path abs = fs::absolute(p, ec).lexically_normal();
    std::string s = abs.string();
    std::replace(s.begin(), s.end(), '/', '\\');
#ifndef _WIN32
    // /home/b/p1.htm is stored as Z:\home\b\p1.htm.
    s = "Z:" + s;
#endif
    return s;
}

// A folder gives its page files in natural order; a page list gives its lines in the order
// written. Both then share one path: fix the archive order, describe and check each file, and
// build the page list text. Files[0] is that generated list, which has no file on disk behind it.
TBookFiles CollectBook(const fs::path& input, const std::string& listName,
                       const std::vector<fs::path>& skip) {
    std::error_code ec;
    if (!fs::exists(input, ec)) throw EPackError(Quoted(input) + ": no such folder or page list");

    fs::path folder;
    std::vector<fs::path> pages, others;
    if (fs::is_directory(input, ec)) {
        folder = input;
        for (const fs::path& f : FolderFiles(folder, skip)) {
            const std::string name = f.filename().string();
            // The markers go to others although they end in .htm, because takeMarker looks for
            // them there.
            const bool marker = name == kBegin || name == kEnd;
            (IsPageName(name) && !marker ? pages : others).push_back(f);
        }
    } else {
        folder = input.parent_path().empty() ? fs::path(".") : input.parent_path();
        for (const std::string& line : ListLines(input)) {
            // Relative lines are taken from the list's folder, not from the current directory.
            fs::path p = fs::path(line).is_absolute() ? fs::path(line) : folder / line;
            const std::string name = p.filename().string();
            if (name == kBegin || name == kEnd)
                throw EPackError(Quoted(input) + ": " + name +
                                 " marks the book's start or end; list only the pages between");
            if (IsTemporaryFileName(name))
                throw EPackError(Quoted(input) + ": " + Quoted(p) +
                                 " is a temporary file of duoleaf-pack, not a page");
            if (SamePath(p, skip))
                throw EPackError(Quoted(input) + ": " + Quoted(p) +
                                 " is the book being written, not a page");
            pages.push_back(p);
        }
        // The page list given as input is left out too, or it would be packed as one of the other
        // files.
        std::vector<fs::path> skipAll = skip;
        skipAll.push_back(input);
        for (const fs::path& f : FolderFiles(folder, skipAll)) {
            bool listed = false;
            for (const fs::path& p : pages)
                listed = listed || SameFile(f, {p});
            // A page file in the folder that the list does not name is still packed, but as an
            // extra and not among the pages.
            if (!listed) others.push_back(f);
        }
    }
    if (pages.size() < 2)
        throw EPackError(Quoted(input) + ": a book needs at least two pages, found " +
                         std::to_string(pages.size()));

    // Archive order: page list, bookbegin.htm, pages, bookend.htm, others.
    std::vector<fs::path> order;
    auto takeMarker = [&](const char* marker) {
        for (auto it = others.begin(); it != others.end(); ++it)
            if (it->filename().string() == marker) {
                order.push_back(*it);
                // erase invalidates the iterator, so the function must return at once. Without
                // such a file nothing is moved.
                others.erase(it);
                return;
            }
    };
    takeMarker(kBegin);
    // These two bounds mark the pages within order. With bookbegin.htm and three pages they are 1
    // and 4; without it, 0 and 3.
    const size_t firstPage = order.size();
    order.insert(order.end(), pages.begin(), pages.end());
    const size_t afterPages = order.size();
    takeMarker(kEnd);
    order.insert(order.end(), others.begin(), others.end());

    TBookFiles book;
    TBookFile list;
    list.Name = listName;
    list.StoredName = StoredPathOf(folder / listName);
    list.FileTime = DosFileTime(static_cast<int64_t>(std::time(nullptr)));
    book.Files.push_back(list);
    for (const fs::path& p : order)
        book.Files.push_back(Describe(p));

    // The reader takes the first member of a name; a second would be lost.
    std::map<std::string, std::string> seen;
    for (const TBookFile& f : book.Files) {
        // Lower case stands for the reader's view of a name, so a/p1.htm and b/P1.htm clash. A
        // page listed twice, or a file named like the generated list, is caught here as well.
        auto [it, fresh] = seen.emplace(LowerCaseAscii(f.Name), f.StoredName);
        if (!fresh)
            throw EPackError("\"" + it->second + "\" and \"" + f.StoredName +
                             "\" have the same name for the reader");
    }

    // The text names both markers whether or not such files were found.
    std::string text = StoredPathOf(folder / kBegin) + "\r\n";
    for (size_t i = 1; i < book.Files.size(); ++i) {
        // Files has the list in front, so Files[i] is order[i - 1], and the page bounds apply to
        // k.
        const size_t k = i - 1;
        if (k >= firstPage && k < afterPages) text += book.Files[i].StoredName + "\r\n";
    }
    text += StoredPathOf(folder / kEnd) + "\r\n";
    for (size_t i = 1; i < book.Files.size(); ++i) {
        const size_t k = i - 1;
        if (k < firstPage || k >= afterPages) {
            const std::string& n = book.Files[i].Name;
            // The markers lie outside the page bounds but already have their lines above.
            if (n == kBegin || n == kEnd) continue;
            text += book.Files[i].StoredName + "\r\n";
        }
    }
    book.PageListText = text;
    // The list's size is known only now, and it must be set before the sum below, which counts the
    // list as a member.
    book.Files[0].Size = static_cast<int64_t>(text.size());
    book.PageCount = static_cast<int>(pages.size());
    for (const TBookFile& f : book.Files)
        book.TotalSize += f.Size;
    // Each file passed this limit alone, but the archive header holds the sum in an int32 as well.
    if (book.TotalSize > std::numeric_limits<int32_t>::max())
        throw EPackError("the book is larger than the archive can hold (2 GB)");
    return book;
}
