// INI settings files: sections in square brackets, lines of key=value.
//
// The reading rules are those of the Windows profile functions: section
// and key names match without regard to ASCII case, only the first section
// of a name counts and in it the first line of a key, a value loses its
// surrounding blanks and one pair of matching quotes, and a string is read
// up to 2047 characters. A file that starts with a byte-order mark (UTF-16
// in either byte order, or UTF-8) is Unicode text, whose values are read in
// the ANSI code page, as the profile functions' ANSI forms give them;
// without one the bytes are ANSI text.
//
// A file is read and parsed once and the parse is kept, for every object on
// that path, for as long as the file's identity, size and times stay as
// they were; so a lookup costs no reading, and two objects on one file
// never disagree. Not for use from several threads.
//
// A write never changes the file in place: the new text goes to a file
// beside it, is flushed to the disk and then replaces the file in one step,
// so a failed write (a full disk, no right to write) leaves the old file
// as it was. Only the written line changes; the other lines keep their
// bytes and line ends, and a Unicode file stays Unicode in its own
// encoding with its byte-order mark, so the profile functions read it as
// before.
#pragma once

#include <string>

class TIniFile {
  public:
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
    const std::string& FileName() const { return fileName_; }

    // The value, or def when the file, the section or the key is missing.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // Decimal, or hexadecimal written 0x1F or $1F; def when missing or
    // not such a number.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    // True for any non-zero number, false for 0; def otherwise.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // Sets the value in place, or adds the key after the section's last
    // line (and the section at the end). Throws Exception("Unable to write
    // to " + FileName()) when the new file cannot be written whole or put
    // in the old one's place; the file is then unchanged and no temporary
    // file is left.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    // Written as 1 or 0.
    void WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;

    static constexpr size_t MaxValueLength = 2047;

  private:
    std::string fileName_;
};
