// book_files: which files make a book, in which order, under which names.
//
// A book comes from a folder or from a page-list file. Every visible file
// of the folder and its subfolders goes in; hidden files and folders (a
// name starting with ".") stay out, and so do the tool's own files: the
// book being written, and every "*.partial" file, which is what the tool
// writes to first (one may be left from a killed run, of this book or
// another).
//
// A file is stored under "C:\Book\" and its path in the book folder with
// forward slashes ("C:\Book\images/up.png"): the reader compares the part
// after the last backslash, which is then that path, so a page's relative
// references find their files as a browser finds them (bookrefs.h), and
// no name of the publisher's own folders goes into the book. Two files
// whose paths differ only in the case of A to Z are refused: the reader
// could not tell them apart.
//
// The reading order: a page list's lines, in order (paths relative to the
// list's folder; the other files of that folder come along); or a
// folder's page files (.htm, .html, .txt) in the natural order of their
// paths (page2 before page10, folder by folder); or, by links, the pages
// as index.html links to them: index.html first, then the pages it links,
// in the order the links stand, then the pages those link, and so on; the
// pages no link reaches follow in natural order. The two markers of the
// book folder itself are no pages.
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

// The folder every stored name starts with.
extern const char* const StoredRoot;

struct TBookFile {
    std::filesystem::path Path; // empty for the generated page list
    std::string StoredName;     // StoredRoot and Name
    std::string Name;           // its path in the book, with forward slashes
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

enum TReadingOrder {
    roNames, // a folder's pages in the natural order of their paths
    roLinks, // as the links from index.html reach them
};

// Collects the book of input (folder or page-list file). ListName is the
// page list's file name ("<Book>.rea"); skip names files never to pack
// (the output being written and its temporary file); order is how a
// folder's pages are ordered (a page list gives its own). Throws EPackError
// for a missing or unreadable input, a name the format cannot hold, two
// files the reader could not tell apart, fewer than two pages, a book over
// 2 GB, a page list that names a file outside its folder, a file of skip
// or a "*.partial" file, and for roLinks a folder without index.html.
TBookFiles CollectBook(const std::filesystem::path& input, const std::string& listName,
                       const std::vector<std::filesystem::path>& skip = {},
                       TReadingOrder order = roNames);

// Natural order of names: digit runs compare by value, other characters
// without regard to ASCII case; ties fall back to byte order.
bool NaturalLess(const std::string& a, const std::string& b);

// Natural order of two paths: folder by folder, each name in NaturalLess.
bool NaturalPathLess(const std::string& a, const std::string& b);

// Opens a file to read. Throws EPackError("\"path\": cannot read: reason")
// when the system refuses.
std::unique_ptr<TFileStream> OpenToRead(const std::filesystem::path& path);

// True for the names of the tool's temporary files: "*.partial", in any
// case.
bool IsTemporaryFileName(const std::string& name);

// Empty when name (a path with forward slashes) can be a member's name;
// otherwise why not.
std::string CheckMemberName(const std::string& name);
