// Book files: the resource alone ("book.bin") or inside a reader
// executable, read back from either, and written so that nothing
// half-written is ever left: the bytes go to "<file>.partial" beside the
// target, are flushed to the disk, and replace the target in one step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TBookIdentity {
    std::string Title, Author, Publisher, Edition;
};

// The whole file. Throws ETypesetError "cannot read ...".
std::vector<uint8_t> ReadWholeFile(const std::string& Path);
// Writes Bytes to Path through "<Path>.partial". Finish, when given, runs
// on the closed partial file before it is flushed and renamed (signing it
// in place). Throws ETypesetError "cannot write "Path": reason" (or what
// Finish threw); the partial file is then gone and an older Path is kept.
void WriteFileDurably(const std::string& Path, const std::vector<uint8_t>& Bytes,
                      const std::function<void(const std::string& Partial)>& Finish = {});

// The book resource of File: its RCDATA "PAGORIX" when File is an
// executable, else File itself. Throws ETypesetError for an executable
// without a book.
std::vector<uint8_t> BookResource(const std::vector<uint8_t>& File);

// Reader (a reader executable's bytes) with Book as RCDATA "PAGORIX", a
// version resource with the book's identity, and, when Icon is not empty,
// that .ico file as its program icon. Throws ETypesetError for a signed
// reader (changing it would break its signature) and anything peimage
// refuses.
std::vector<uint8_t> BookExecutable(const std::vector<uint8_t>& Reader,
                                    const std::vector<uint8_t>& Book, const TBookIdentity& Id,
                                    const std::vector<uint8_t>& Icon, const std::string& FileName);
