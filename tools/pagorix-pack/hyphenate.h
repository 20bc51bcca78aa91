// Hyphenation points from libhyphen and the pattern files of Debian's
// hyphen-* packages (hyph_en_US.dic by default; the book's language picks
// another), looked for beside the tool ("hyphen" folder) and in the
// system's folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

class THyphenator {
  public:
    // Loads the patterns for Language ("en-us", "de", ...). Throws
    // ETypesetError when no pattern file for it is found.
    explicit THyphenator(const std::string& Language);
    ~THyphenator();
    THyphenator(const THyphenator&) = delete;
    THyphenator& operator=(const THyphenator&) = delete;

    // Byte offsets into Word (UTF-8) after which a hyphen may go; none for
    // words shorter than five letters or with characters other than
    // letters.
    std::vector<size_t> Points(const std::string& Word) const;
    const std::string& File() const { return Path; }

  private:
    void* Dict = nullptr; // HyphenDict
    std::string Path;
};

// The pattern file for Language, or "" when none is found.
std::string HyphenationFile(const std::string& Language);
