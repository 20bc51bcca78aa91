// Lays a page out in the control's window, with the system's fonts, and
// prints where each word and picture went, for the comparison with a
// browser (compare.py):
//   word <left> <top> <height> <text>
//   pic <left> <top> <width> <height> <src>
// A word is what a browser takes for one: text between spaces, a no-break
// space being part of the word it touches and no word on its own (it is
// left out at a word's ends, and the position is that of the visible
// text). Alt text of a missing picture is no word: a browser's text nodes
// do not hold it. Pictures, and linked stylesheets where the control asks
// for them, are read from files relative to the page's folder, as a
// browser resolves them for a page opened from a folder.
// --features prints what this build offers ("features: ..."); with --text
// it prints instead what a select-all copies (compare_text.py). Usage:
//   htmlview_dump page.htm width [--text]
//   htmlview_dump --features
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "htmlview/HTMLViewer.h"
#include "htmlview/docview.h"
#include "htmlview/dom.h"
#include "htmlview/host.h"

namespace {

// A page's reference as a file below its folder's path: the query and
// fragment cut, %XX decoded, forward slashes turned round. Empty for what
// no folder holds: a URL with a scheme, a drive or a path from the root.
std::string FileOf(const std::string& dir, const std::string& ref) {
    std::string path = ref.substr(0, ref.find_first_of("?#"));
    if (path.empty() || path.find(':') != std::string::npos || path[0] == '/' || path[0] == '\\')
        return {};
    std::string out = dir;
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '%' && i + 2 < path.size() &&
            std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
            c = static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        out += c == '/' ? '\\' : c;
    }
    return out;
}

// Fills s with the file's bytes; false (s untouched) when it cannot be read.
bool ReadInto(const std::string& file, TMemoryStream& s) {
    if (file.empty()) return false;
    std::ifstream f(file, std::ios::binary);
    if (!f) return false;
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    s.SetSize(0);
    s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return true;
}

// The control's stylesheet request is newer than this program: it is
// answered where the control has it, and --features says whether it does,
// so that the comparison can put the sheets into the page itself otherwise.
template <class Viewer, class Handler> bool ServeStyleSheets(Viewer& v, Handler serve) {
    if constexpr (requires { v.OnStyleSheetRequest = serve; }) {
        v.OnStyleSheetRequest = serve;
        return true;
    }
    return false;
}

// The first word of a text item that goes on a word broken after its
// hyphen at the end of the line before (item prev): a browser's text
// holds it as one word, at its first piece. Empty when it does not.
std::string RestOfBrokenWord(const THtItem& prev, const THtItem& it) {
    if (prev.Type != THtItem::ikText || it.Type != THtItem::ikText || !it.LineStart ||
        prev.Node != it.Node || prev.Text.empty() || prev.Text.back() != '-')
        return {};
    std::string rest = it.Text.substr(0, it.Text.find(' '));
    std::string head = prev.Text.substr(prev.Text.rfind(' ') + 1);
    return !rest.empty() && it.Node->Text.find(head + rest) != std::string::npos ? rest
                                                                                 : std::string();
}

// The words of a text item, each with its offset in the item's text; the
// first word is left out when skipFirst, the last gets rest appended.
void PrintWords(THtHost& host, const THtItem& it, bool skipFirst, const std::string& rest) {
    THtFontMetrics m = host.Metrics(it.Font);
    // Preformatted runs hold their spaces: one word per run between them,
    // at the width of the text before it.
    for (size_t b = skipFirst ? std::min(it.Text.find(' '), it.Text.size()) + 1 : 0;
         b < it.Text.size();) {
        size_t e = it.Text.find(' ', b);
        if (e == std::string::npos) e = it.Text.size();
        size_t wb = b, we = e;
        while (wb < we && it.Text[wb] == '\xA0')
            ++wb;
        while (we > wb && it.Text[we - 1] == '\xA0')
            --we;
        if (we > wb) {
            int x = it.Box.Left + (wb ? host.TextWidth(it.Font, it.Text.substr(0, wb)) : 0);
            // The word's own box, as a browser reports it: the font's height
            // on the baseline, not the whole line.
            std::printf("word %d %d %d %s%s\n", x, it.Baseline - m.Ascent, m.Ascent + m.Descent,
                        it.Text.substr(wb, we - wb).c_str(),
                        e == it.Text.size() ? rest.c_str() : "");
        }
        b = e + 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    THTMLViewer v;
    TMemoryStream pic, sheet;
    std::string dir;
    bool sheets = ServeStyleSheets(v, [&](TObject*, const std::string& url, TMemoryStream*& s) {
        if (ReadInto(FileOf(dir, url), sheet)) s = &sheet;
    });
    if (argc == 2 && std::string(argv[1]) == "--features") {
        std::printf("features: trimmed-words picture-sources%s\n", sheets ? " stylesheets" : "");
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: htmlview_dump page.htm width [--text]\n"
                             "       htmlview_dump --features\n");
        return 2;
    }
    std::string path = argv[1];
    int width = std::atoi(argv[2]);
    bool text = argc > 3 && std::string(argv[3]) == "--text";
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::string page((std::istreambuf_iterator<char>(f)), {});
    dir = path.substr(0, path.find_last_of("\\/") + 1);

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "HtDumpFrame";
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, wc.lpszClassName, "dump", WS_POPUP, 0, 0, width + 40, 600,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    v.BorderStyle = htNone;
    v.OnImageRequest = [&](TObject*, const std::string& src, TMemoryStream*& s) {
        if (ReadInto(FileOf(dir, src), pic)) s = &pic;
    };
    HWND h = v.CreateHandle(frame, 0, 0, width + GetSystemMetrics(SM_CXVSCROLL), 600);
    if (!h) return 1;
    v.LoadFromString(page);
    if (text) {
        v.SelectAll();
        std::string copied = v.SelText();
        _setmode(_fileno(stdout), _O_BINARY); // as copied: CR LF already
        std::fwrite(copied.data(), 1, copied.size(), stdout);
        DestroyWindow(frame);
        return 0;
    }
    THtHost& host = *v.View().Host();
    const std::vector<THtItem>& items = v.View().List().Items;
    const THtItem* lastWords = nullptr; // the text item printed last
    bool taken = false;                 // its rest went onto the word before it
    for (size_t k = 0; k < items.size(); ++k) {
        const THtItem& it = items[k];
        if (it.Type == THtItem::ikText && !it.Marker && it.Node) {
            const THtItem* next = nullptr;
            for (size_t n = k + 1; n < items.size() && !next; ++n)
                if (items[n].Type == THtItem::ikText && !items[n].Marker && items[n].Node)
                    next = &items[n];
            std::string rest = next ? RestOfBrokenWord(it, *next) : std::string();
            PrintWords(host, it, taken && lastWords, rest);
            lastWords = &it;
            taken = !rest.empty();
        } else if (it.Type == THtItem::ikPicture && !it.Tiled) {
            const std::string* src = it.Node ? it.Node->Attr("src") : nullptr;
            std::printf("pic %d %d %d %d %s\n", it.Box.Left, it.Box.Top, it.Box.Width(),
                        it.Box.Height(), src ? src->c_str() : "");
        }
    }
    DestroyWindow(frame);
    return 0;
}
