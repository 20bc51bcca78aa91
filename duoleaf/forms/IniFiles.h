// INI settings files: sections in square brackets, lines of key=value.
//
// Every call reads the file anew and every write rewrites it whole, so an
// object holds nothing but the path and two objects on one file never
// disagree. The reading rules are those of the Windows profile functions:
// section and key names match without regard to ASCII case, a value loses
// its surrounding blanks and one pair of matching quotes, and a string is
// read up to 2047 characters.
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

    // Set the value in place, or add the key (and its section) at the end.
    // Throws Exception("Unable to write to " + FileName()) when the file
    // cannot be opened for writing (it is then unchanged).
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    // Written as 1 or 0.
    void WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;

    static constexpr size_t MaxValueLength = 2047;

  private:
    std::string fileName_;
};
