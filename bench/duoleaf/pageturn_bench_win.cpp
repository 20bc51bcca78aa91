// Page-turn benchmark: two-page mode, 20 KB pages stored after 50 MB of
// other members, so each turn walks the whole archive twice (restore),
// then parses, lays out and paints both pages. Prints milliseconds per
// turn and per restore alone. Run under wine:
//   wine duoleaf_pageturn_bench.exe [turns]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "duoleaf/app/EbookF_win.h"
#include "tests/support/archive_builder.h"
#include "tests/support/temp_folder.h"

namespace {

std::string Page(int n) {
    std::string body = "<html><head><title>Page " + std::to_string(n) +
                       "</title></head><body><h2>Chapter " + std::to_string(n) + "</h2>";
    int para = 0;
    while (body.size() < 20 * 1024 - 200) {
        body += "<p>Paragraph " + std::to_string(++para) +
                ": the lantern keeper climbed the <b>hundred steps</b> again, counting each one, "
                "and the "
                "<i>boats</i> came home in the dark across the grey water of the harbour.</p>\n";
    }
    return body + "</body></html>";
}

double Ms(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER f) {
    return 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int turns = argc > 1 ? std::max(2, atoi(argv[1])) : 20;
    TTempFolder dir("duoleaf-bench");
    const std::string exe = (dir / "Bench.exe").string();

    // 50 MB of other members (pictures and the like), in 16 KB blocks.
    std::vector<TArchiveFile> files;
    files.push_back({"c:\\b\\Bench.rea", "c:\\b\\bookbegin.htm\r\nc:\\b\\p1.htm\r\nc:\\b\\p2."
                                         "htm\r\nc:\\b\\p3.htm\r\nc:\\b\\p4.htm\r\n"
                                         "c:\\b\\bookend.htm\r\n"});
    uint32_t seed = 12345;
    for (int m = 0; m < 50; ++m) {
        std::string data(1024 * 1024, '\0');
        for (char& c : data) {
            seed = seed * 1664525u + 1013904223u;
            c = static_cast<char>(seed >> 24);
        }
        files.push_back({"c:\\b\\pics\\filler" + std::to_string(m) + ".bmp", data, true});
    }
    for (int p = 1; p <= 4; ++p)
        files.push_back({"c:\\b\\p" + std::to_string(p) + ".htm", Page(p)});
    std::ofstream(exe, std::ios::binary) << BookExecutable(files);

    TApplication app;
    app.Initialize();
    TEbookF* f = app.CreateForm<TEbookF>(exe);
    f->Show();
    app.ProcessMessages();
    if (!f->HasPages) {
        std::fprintf(stderr, "the bench book did not open\n");
        return 1;
    }
    LARGE_INTEGER freq, a, b;
    QueryPerformanceFrequency(&freq);
    std::vector<double> turn, restore;
    for (int i = 0; i <= turns; ++i) {
        QueryPerformanceCounter(&a);
        if (i % 2 == 0)
            f->btnfwdClick(nullptr);
        else
            f->btnprevClick(nullptr);
        UpdateWindow(f->LViewer->Handle());
        UpdateWindow(f->RViewer->Handle());
        QueryPerformanceCounter(&b);
        if (i > 0) turn.push_back(Ms(a, b, freq)); // the first one warms the caches
    }
    for (int i = 0; i < turns; ++i) {
        TMemoryStream m;
        QueryPerformanceCounter(&a);
        f->RestoreFile("p4.htm", m);
        QueryPerformanceCounter(&b);
        restore.push_back(Ms(a, b, freq));
    }
    SetBackupHooks({});
    std::vector<double> bare;
    for (int i = 0; i < turns; ++i) {
        TMemoryStream m;
        QueryPerformanceCounter(&a);
        f->RestoreFile("p4.htm", m);
        QueryPerformanceCounter(&b);
        bare.push_back(Ms(a, b, freq));
    }
    std::printf("restore without the message pump: median %.2f ms\n", Median(bare));
    std::printf(
        "page turn, two-page mode, 20 KB pages after 50 MB: median %.2f ms per turn (%d turns)\n",
        Median(turn), turns);
    std::printf("restore of the last page alone: median %.2f ms\n", Median(restore));
    app.DestroyForms();
    return 0;
}
