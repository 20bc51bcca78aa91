// The reader's rules (see EbookU.h).
#include "duoleaf/app/EbookU.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/weblink.h"
#include "duoleaf/forms/SysUtils.h"

// Each marker is searched for on its own and the first match wins. With the lines cover,
// bookbegin.htm, a, b, c, bookend.htm, the markers sit at 1 and 5, so the range is 2 to 4 and
// holds three pages. An end marker that precedes the begin marker yields a range for which Empty()
// is true, so callers test that before using the range.
TPageRange FindPageRange(const std::vector<std::string>& lines) {
    TPageRange r;
    // The size becomes an int before the subtraction, so an empty list gives -1 and, with
    // FirstPage 0, an empty range.
    r.LastPage = static_cast<int>(lines.size()) - 1;
    auto find = [&](const char* marker) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (ExtractFileName(lines[i]) == marker) return static_cast<int>(i);
        return -1;
    };
    int begin = find("bookbegin.htm");
    if (begin >= 0) r.FirstPage = begin + 1;
    int end = find("bookend.htm");
    if (end >= 0) r.LastPage = end - 1;
    return r;
}

TSpread FirstSpread(const TPageRange& r, bool singlePage) {
    return singlePage ? TSpread{r.FirstPage, -1} : TSpread{r.FirstPage, r.FirstPage + 1};
}

TSpread MovePages(TPageCommand cmd, TSpread s, const TPageRange& r, bool singlePage) {
    if (singlePage) {
        switch (cmd) {
        case pcFirst:
            s.LeftPage = r.FirstPage;
            break;
        case pcPrevious:
            s.LeftPage = std::max(s.LeftPage - 1, r.FirstPage);
            break;
        case pcNext:
            s.LeftPage = std::min(s.LeftPage + 1, r.LastPage);
            break;
        case pcLast:
            s.LeftPage = r.LastPage;
            break;
        }
        // ShowSide clears its viewer on -1 instead of indexing the page list with it.
        s.RightPage = -1;
        return s;
    }
    switch (cmd) {
    case pcFirst:
        return {r.FirstPage, r.FirstPage + 1};
    case pcPrevious: {
        int left = std::max(s.LeftPage - 2, r.FirstPage);
        return {left, left + 1};
    }
    // Steps from the right page, so the spread passed in must already be a two-page one;
    // SinglePage1Click runs FitSpread after a mode switch for this reason. In the range 2 to 4,
    // the spread 2, 3 gives min(5, 4) = 4 and so 3, 4. Previous then gives max(1, 2) = 2 and
    // returns to 2, 3.
    case pcNext: {
        int right = std::min(s.RightPage + 2, r.LastPage);
        return {right - 1, right};
    }
    case pcLast:
        return {r.LastPage - 1, r.LastPage};
    }
    return s;
}

TSpread FitSpread(TSpread s, const TPageRange& r, bool singlePage) {
    if (singlePage) return {s.LeftPage, -1};
    s.RightPage = s.LeftPage + 1;
    // In the range 2 to 4, a left page of 4 would need page 5 beside it, so the spread becomes 3,
    // 4.
    if (s.RightPage > r.LastPage) s = {r.LastPage - 1, r.LastPage};
    return s;
}

std::string GotoPrompt(const TPageRange& r) {
    return "Goto (1 - " + IntToStr(r.PageCount());
}

TGotoAnswer GotoPage(const std::string& answer, const TPageRange& r, bool singlePage) {
    TGotoAnswer a;
    // Tested before the conversion, so that Cancel is not reported as an invalid number.
    if (answer.empty()) return a;
    auto n = TryStrToInt(answer);
    if (!n) {
        a.Kind = TGotoAnswer::gaMessage;
        a.Message = answer + " is an invalid page number";
        return a;
    }
    if (*n < 1 || *n > r.PageCount()) {
        a.Kind = TGotoAnswer::gaMessage;
        a.Message = "page out of range";
        return a;
    }
    // The check above keeps d within the range. With pages 2 to 4, answer 3 gives d = 4; two-page
    // mode steps back to 3 and shows 3, 4, while answer 1 shows 2, 3.
    int d = r.FirstPage + *n - 1;
    a.Kind = TGotoAnswer::gaGo;
    if (singlePage) {
        a.Spread = {d, -1};
    } else {
        if (d >= r.LastPage) d -= 1;
        a.Spread = {d, d + 1};
    }
    return a;
}

TPageKind PageKindOf(const std::string& fileName) {
    std::string ext = LowerCaseAscii(ExtractFileExt(fileName));
    if (ext == ".htm" || ext == ".html" || ext == ".txt") return pkHtml;
    if (ext == ".bmp" || ext == ".gif" || ext == ".jpg") return pkPicture;
    return pkNone;
}

// The bare file name is enough: while loading this document the viewer asks for the picture, and
// ImageRequest restores it from the archive.
std::vector<std::string> PictureDocument(const std::string& fileName) {
    return {"<html><head><title></title></head>", "<body>", "<img src=\"" + fileName + "\">",
            "</body></html>"};
}

// List index 4 with FirstPage 2 is labelled page 3.
std::string StatusText(int listIndex, const TPageRange& r, const std::string& fileName) {
    return "page " + IntToStr(listIndex - r.FirstPage + 1) + " - " + ChangeFileExt(fileName, "");
}

bool IsSoundExtension(const std::string& ext) {
    std::string e = UpperCaseAscii(ext);
    return e == ".MID" || e == ".WAV" || e == ".MP3";
}

TLinkKind LinkKindOf(const std::string& src) {
    // The scheme is tested before the extension, so a web address ending in .mp3 never reaches
    // PlaySound, which looks names up in the archive.
    if (IsWebOrMailLink(src)) return IsSafeWebLink(src) ? lkWeb : lkRefused;
    if (IsSoundExtension(ExtractFileExt(src))) return lkSound;
    return lkPage;
}

// The folder must end with its separator, since the parts are simply joined. A later sound with
// the same extension reuses the same file name.
std::string SoundTempFile(const std::string& folder, const std::string& ext) {
    return folder + "tmpsound" + UpperCaseAscii(ext);
}

// Keep this list in step with IsSoundExtension, or FormDestroy leaves a file behind. The
// difference in case from SoundTempFile does not matter to Windows file names.
std::vector<std::string> SoundTempFiles(const std::string& folder) {
    return {folder + "tmpsound.wav", folder + "tmpsound.mid", folder + "tmpsound.mp3"};
}

TPageLink SplitPageLink(const std::string& src) {
    TPageLink l;
    l.FileName = ExtractFileName(src);
    size_t hash = l.FileName.find('#');
    if (hash != std::string::npos) {
        // The anchor is copied out before the resize cuts it off. "ch2.htm#s1" gives "ch2.htm" and
        // "s1"; "#s1" leaves the file name empty, which HotSpotClick takes as a jump within the
        // page showing.
        l.Anchor = l.FileName.substr(hash + 1);
        l.FileName.resize(hash);
    }
    return l;
}

std::string DamagedBookText(const std::string& member, const std::string& reason) {
    std::string text = "The book is damaged: \"" + member + "\" could not be read";
    // RestoreFile passes no reason when the archive ends too early, and the brackets are then left
    // out.
    if (!reason.empty()) text += " (" + reason + ")";
    return text + ".";
}

std::string NoMemoryForPageText() {
    return "Not enough memory to show this page.";
}

// A const at namespace scope is private to its source file by default; the extern declaration in
// the header makes this one visible to others.
const char* const QuirewrightHome = "http://www.quirewright.example/";

std::string QuirewrightLink() {
    return std::string("<a href=\"") + QuirewrightHome + "\">Quirewright Free Programs</a>";
}

std::string AboutText() {
    return "This book was created with Quirewright version 4.\r\n"
           "Quirewright is free for everyone to use.\r\n\r\n"
           "E-mail: author@quirewright.example\r\n"
           "Web: " +
           std::string(QuirewrightHome);
}

// Include fills Now and Format just for "date" and "time", so a new keyword that uses them must be
// added there too.
std::string IncludeTextFor(const std::string& command, const TIncludeContext& c) {
    if (command == "owner") return c.OwnerName;
    if (command == "date") return FormatDateTime("d-mmmm-yyyy", c.Now, c.Format);
    if (command == "time") return FormatDateTime("hh:nn:ss", c.Now, c.Format);
    if (command == "quensoft") return QuirewrightLink();
    if (command == "pages") return IntToStr(c.PageCount);
    if (command == "page") return c.PageIndex == -1 ? std::string() : IntToStr(c.PageIndex);
    return std::string();
}
