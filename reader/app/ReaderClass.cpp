// ReaderClass, what start-up and the boxes say: wrapped messages, the
// book's information text, its settings key and its stored page.
#include "reader/app/ReaderClass.h"

#include "base/strtoint.h"
#include "reader/app/regstuff.h"
#include "reader/book/bookclass.h"

namespace pagorix {

// Builds the strings the reader shows or uses as a settings key, and reads a stored page number
// back. Nothing here keeps state or needs a window; the book functions only read fields of a
// TBook.
std::string WrapText(const std::string& Text, std::size_t Width) {
    std::string Out, Line;
    std::size_t Start = 0;
    while (Start <= Text.size()) {
        std::size_t End = Text.find(' ', Start);
        if (End == std::string::npos) End = Text.size();
        std::string Word = Text.substr(Start, End - Start);
        // The 1 counts the joining space: at Width 5, "ab cd" fits (2 + 1 + 2) and "ab cde" is
        // broken.
        if (!Line.empty() && Line.size() + 1 + Word.size() > Width) {
            Out += Line + "\r\n";
            Line.clear();
        }
        Line += (Line.empty() ? "" : " ") + Word;
        Start = End + 1;
    }
    return Out + Line;
}

std::string BookInfoText(const TBook& Book) {
    return Book.Author + ", " + Book.Title + "\r\n" + "Publisher" + ": " + Book.Publisher + "\r\n" +
           "Edition" + ": " + Book.Edition;
}

// Books with the same title and edition share one key, and so one stored page.
std::string BookKey(const TBook& Book) {
    return "Books\\" + SanitiseKeyName(Book.Title) + "\\" + SanitiseKeyName(Book.Edition);
}

std::int32_t StoredPage(const std::string& Text) {
    return ParseInt32(Text).value_or(0);
}

std::string DamagedPageText(std::int32_t Page, const std::string& Error) {
    return "Page " + std::to_string(Page) + " of this book is damaged and cannot be shown:\r\n" +
           WrapText(Error, 50);
}

} // namespace pagorix
