// book_files: which files make a book, in which order, under which names.
//
// A book comes from a folder or from a page-list file. For a folder, its
// page files (.htm, .html, .txt) other than the two markers are the pages,
// in natural order of their names (page2 before page10); for a page list,
// its lines name the pages in reading order and the other files of the
// list's folder come along. Subfolders and hidden files are left out: the
// reader finds files by their name alone, so a book is one flat set of
// names. So are the tool's own files: the book being written, and every
// "*.partial" file, which is what the tool writes to first (one may be
// left from a killed run, of this book or another).
//
// The page list that goes into the archive reads: a line for
// bookbegin.htm, the pages in reading order, a line for bookend.htm, then
// the other files. It is the archive's first member, so the reader finds it
// at once.
#pragma once

#include "base/Classes.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Bad input for a book; the message is for the publisher.
class EPackError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TBookFile {
    std::filesystem::path Path; // empty for the generated page list
    std::string StoredName;     // full Windows-style path
    std::string Name;           // file-name part, as the reader looks it up
    int64_t Size = 0;
    uint32_t FileTime = 0;
};

struct TBookFiles {
    // Members in archive order; the first is the page list.
    std::vector<TBookFile> Files;
    std::string PageListText;
    int PageCount = 0;
    int64_t TotalSize = 0;
};

// Collects the book of input (folder or page-list file). ListName is the
// page list's file name ("<Book>.rea"); skip names files never to pack
// (the output being written and its temporary file). Throws EPackError for
// a missing or unreadable input, a name the format cannot hold, two files
// the reader could not tell apart, fewer than two pages, a book over 2 GB,
// or a page list that names a file of skip or a "*.partial" file.
TBookFiles CollectBook(const std::filesystem::path& input, const std::string& listName,
                       const std::vector<std::filesystem::path>& skip = {});

// Natural order of names: digit runs compare by value, other characters
// without regard to ASCII case; ties fall back to byte order.
bool NaturalLess(const std::string& a, const std::string& b);

// The name under which a file is stored: its absolute path with backslashes
// and a drive. Outside Windows the root is drive Z:, where Windows programs
// run on other systems usually see it.
std::string StoredPathOf(const std::filesystem::path& p);

// Opens a file to read. Throws EPackError("\"path\": cannot read: reason")
// when the system refuses.
std::unique_ptr<TFileStream> OpenToRead(const std::filesystem::path& path);

// True for the names of the tool's temporary files: "*.partial", in any
// case.
bool IsTemporaryFileName(const std::string& name);

// Empty when name can be a member's file name; otherwise why not.
std::string CheckMemberName(const std::string& name);
