// Lays a page out in the control's window, with the system's fonts, and
// prints where each word and picture went, for the comparison with a
// browser (compare.py):
//   word <left> <top> <height> <text>
//   pic <left> <top> <width> <height>
// Pictures are read from files beside the page. With --text it prints
// instead what a select-all copies (compare_text.py). Usage:
//   htmlview_dump page.htm width [--text]
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "htmlview/HTMLViewer.h"
#include "htmlview/docview.h"
#include "htmlview/host.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: htmlview_dump page.htm width [--text]\n");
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
    std::string dir = path.substr(0, path.find_last_of("\\/") + 1);

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "HtDumpFrame";
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, wc.lpszClassName, "dump", WS_POPUP, 0, 0, width + 40, 600,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    THTMLViewer v;
    v.BorderStyle = htNone;
    TMemoryStream pic;
    v.OnImageRequest = [&](TObject*, const std::string& src, TMemoryStream*& s) {
        std::ifstream p(dir + src, std::ios::binary);
        if (!p) return;
        std::string bytes((std::istreambuf_iterator<char>(p)), {});
        pic.SetSize(0);
        pic.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        s = &pic;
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
    for (const THtItem& it : v.View().List().Items) {
        if (it.Type == THtItem::ikText && !it.Marker) {
            // The word's own box, as a browser reports it: the font's height
            // on the baseline, not the whole line.
            THtHost* host = v.View().Host();
            THtFontMetrics m = host->Metrics(it.Font);
            // Preformatted runs hold their spaces: one line per word of the
            // run, at the width of the text before it.
            for (size_t b = 0; b < it.Text.size();) {
                size_t e = it.Text.find(' ', b);
                if (e == std::string::npos) e = it.Text.size();
                if (e > b) {
                    int x = it.Box.Left + (b ? host->TextWidth(it.Font, it.Text.substr(0, b)) : 0);
                    std::printf("word %d %d %d %s\n", x, it.Baseline - m.Ascent,
                                m.Ascent + m.Descent, it.Text.substr(b, e - b).c_str());
                }
                b = e + 1;
            }
        } else if (it.Type == THtItem::ikPicture)
            std::printf("pic %d %d %d %d\n", it.Box.Left, it.Box.Top, it.Box.Width(),
                        it.Box.Height());
    }
    DestroyWindow(frame);
    return 0;
}
