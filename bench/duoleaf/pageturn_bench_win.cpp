// Page-turn benchmark: two-page mode, four 20 KB pages stored after the
// other members of a book of a given size (500 KB, 50 MB and 500 MB by
// default), so each turn restores two pages from the archive's end, then
// parses, lays out and paints both. Per book it prints, in milliseconds
// (median, min and max), a turn as the reader does it, a turn with the
// member index off (the walk from the header over the buffered stream),
// the restore of the last page as the reader does it, and the same restore
// as the reader did it before: through the C library's file stream,
// walking from the header. The last two in the same run give the ratio.
// Run under wine:
//   wine duoleaf_pageturn_bench.exe [turns [size-in-KB ...]]
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// Writes a book of about kb kilobytes member by member, so that a large
// one never has to be held in memory whole.
void WriteBook(const std::string& path, const std::string& stem, int64_t kb) {
    constexpr int64_t kFiller = 256 * 1024;
    std::vector<std::string> pages;
    for (int p = 1; p <= 4; ++p)
        pages.push_back(Page(p));
    const std::string list = "c:\\b\\bookbegin.htm\r\nc:\\b\\p1.htm\r\nc:\\b\\p2.htm\r\n"
                             "c:\\b\\p3.htm\r\nc:\\b\\p4.htm\r\nc:\\b\\bookend.htm\r\n";
    const int64_t fillers = std::max<int64_t>(1, (kb * 1024 - 4 * 20 * 1024) / kFiller);
    std::ofstream out(path, std::ios::binary);
    const std::string program = ProgramBytes();
    out << program;
    auto put = [&](const TArchiveBuilder& a) {
        out.write(reinterpret_cast<const char*>(a.Bytes.data()),
                  static_cast<std::streamsize>(a.Bytes.size()));
    };
    put(TArchiveBuilder().Header(static_cast<int32_t>(fillers * kFiller),
                                 static_cast<int32_t>(fillers + 5), "DUOL"));
    put(TArchiveBuilder().ZlibMember("c:\\b\\" + stem + ".rea", list));
    // Pictures and the like, which do not pack: stored blocks.
    uint32_t seed = 12345;
    std::string data(kFiller, '\0');
    for (int64_t m = 0; m < fillers; ++m) {
        for (char& c : data) {
            seed = seed * 1664525u + 1013904223u;
            c = static_cast<char>(seed >> 24);
        }
        put(TArchiveBuilder().StoredMember("c:\\b\\pics\\filler" + std::to_string(m) + ".bmp",
                                           data));
    }
    for (int p = 0; p < 4; ++p)
        put(TArchiveBuilder().ZlibMember("c:\\b\\p" + std::to_string(p + 1) + ".htm", pages[p]));
    put(TArchiveBuilder().End().I32(static_cast<int64_t>(program.size())));
}

double Ms(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER f) {
    return 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

struct TFigure {
    std::vector<double> ms;
    void Print(const char* what) {
        std::sort(ms.begin(), ms.end());
        std::printf("  %-48s median %8.2f ms  (%.2f to %.2f, %zu runs)\n", what, ms[ms.size() / 2],
                    ms.front(), ms.back(), ms.size());
    }
};

template <typename F> TFigure Time(int runs, F&& f) {
    LARGE_INTEGER freq, a, b;
    QueryPerformanceFrequency(&freq);
    TFigure t;
    for (int i = 0; i < runs; ++i) {
        QueryPerformanceCounter(&a);
        f(i);
        QueryPerformanceCounter(&b);
        t.ms.push_back(Ms(a, b, freq));
    }
    return t;
}

int Bench(TApplication& app, const std::string& exe, int64_t kb, int turns) {
    TEbookF* f = app.CreateForm<TEbookF>(exe);
    f->Show();
    app.ProcessMessages();
    if (!f->HasPages) {
        std::fprintf(stderr, "the bench book did not open\n");
        return 1;
    }
    std::printf("book of %lld KB:\n", static_cast<long long>(kb));
    auto turn = [&](int i) {
        if (i % 2 == 0)
            f->btnfwdClick(nullptr);
        else
            f->btnprevClick(nullptr);
        UpdateWindow(f->LViewer->Handle());
        UpdateWindow(f->RViewer->Handle());
        UpdateWindow(f->StatusBar1->Handle()); // the page numbers
    };
    turn(0); // warms the caches (and builds the member index)
    Time(turns, [&](int i) { turn(i + 1); }).Print("page turn");
    // Where a turn goes: one page's load (parse, style, layout) and its
    // paint, alternating two pages so that each paint draws anew.
    {
        TMemoryStream pages[2];
        f->RestoreFile("p2.htm", pages[0]);
        f->RestoreFile("p3.htm", pages[1]);
        THTMLViewer& v = *f->LViewer;
        Time(turns, [&](int i) {
            pages[i % 2].SetPosition(0);
            v.LoadFromStream(pages[i % 2]);
        }).Print("  of it: load of one page");
        Time(turns, [&](int i) {
            pages[i % 2].SetPosition(0);
            v.LoadFromStream(pages[i % 2]);
            UpdateWindow(v.Handle());
        }).Print("  of it: load and paint of one page");
        // A page whose length differs changes the scroll bar's range: the
        // bar is drawn again (after the text, at the next update).
        TMemoryStream shorter;
        {
            const std::string p = Page(9).substr(0, 8 * 1024) + "</p></body></html>";
            shorter.Write(p.data(), static_cast<int32_t>(p.size()));
        }
        TMemoryStream* lengths[2] = {&pages[0], &shorter};
        for (bool differ : {false, true})
            Time(turns,
                 [&](int i) {
                     TMemoryStream& m = differ ? *lengths[i % 2] : pages[i % 2];
                     m.SetPosition(0);
                     v.LoadFromStream(m);
                     UpdateWindow(v.Handle());
                     UpdateWindow(v.Handle());
                 })
                .Print(differ ? "  of it: the same and the bar, lengths differing"
                              : "  of it: the same and the bar, lengths equal");
        Time(turns, [&](int i) {
            f->StatusBar1->SetPanelText(0, i % 2 ? "Page 1 of 4" : "Page 3 of 4");
            f->StatusBar1->SetPanelText(1, i % 2 ? "Page 2 of 4" : "Page 4 of 4");
            UpdateWindow(f->StatusBar1->Handle());
        }).Print("  of it: the status bar's two texts, one by one");
        // As the bar took them before: the control paints each at once.
        HWND bar = f->StatusBar1->Handle();
        Time(turns, [&](int i) {
            SendMessageA(bar, SB_SETTEXTA, 0,
                         reinterpret_cast<LPARAM>(i % 2 ? "Page 1" : "Page 3"));
            SendMessageA(bar, SB_SETTEXTA, 1,
                         reinterpret_cast<LPARAM>(i % 2 ? "Page 2" : "Page 4"));
            UpdateWindow(bar);
        }).Print("  the same, each painted at once (before)");
        f->ShowPages();
        UpdateWindow(f->LViewer->Handle());
        UpdateWindow(f->StatusBar1->Handle());
    }
    f->BackupFile1.UseMemberIndex = false;
    turn(1);
    Time(turns, [&](int i) { turn(i + 1); }).Print("page turn, member index off");
    f->BackupFile1.UseMemberIndex = true;
    Time(turns, [&](int) {
        TMemoryStream m;
        f->RestoreFile("p4.htm", m);
    }).Print("restore of the last page");
    f->BackupFile1.UseMemberIndex = false;
    Time(turns, [&](int) {
        TMemoryStream m;
        f->RestoreFile("p4.htm", m);
    }).Print("restore of the last page, member index off");
    f->BackupFile1.UseMemberIndex = true;
    {
        const int64_t before = f->ExeStream->SystemReads();
        f->BackupFile1.UseMemberIndex = false;
        TMemoryStream m;
        f->RestoreFile("p4.htm", m);
        f->BackupFile1.UseMemberIndex = true;
        std::printf("  system reads of one walk: %lld\n",
                    static_cast<long long>(f->ExeStream->SystemReads() - before));
    }
    // As the reader did it before: the C library's stream, the walk.
    TFileStream old(exe, fmOpenRead);
    TBackupFile walk;
    Time(turns, [&](int) {
        TMemoryStream m;
        old.SetPosition(600);
        if (!walk.RestoreFileToStream(old, m, "p4.htm")) std::fprintf(stderr, "restore failed\n");
    }).Print("restore, C library stream and walk (before)");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int turns = argc > 1 ? std::max(3, atoi(argv[1])) : 20;
    std::vector<int64_t> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::max(100LL, atoll(argv[i])));
    if (sizes.empty()) sizes = {500, 50 * 1024, 500 * 1024};
    TTempFolder dir("duoleaf-bench");
    TApplication app;
    app.Initialize();
    for (int64_t kb : sizes) {
        const std::string stem = "Bench" + std::to_string(kb);
        const std::string exe = (dir / (stem + ".exe")).string();
        WriteBook(exe, stem, kb);
        if (Bench(app, exe, kb, turns) != 0) return 1;
        app.DestroyForms();
        std::remove(exe.c_str());
    }
    return 0;
}
