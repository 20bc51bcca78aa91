// reader_bench: timings of the reader window under wine (Google Benchmark
// has no Windows build here, so this is a small harness of its own: each
// figure is the median of many runs, timed with the performance counter).
//
//   wine reader_bench.exe
//
// Prints milliseconds for: a page turn of a dense spread (NextPage ->
// ComposePage -> Paint) and the same as a multiple of one full-window
// BitBlt; one fade frame (DrawHighlight and the blit); start-up to the
// first paint for a 300-page book (loading and Setup, no splash: the book
// is handed to the window, so no information box is shown). It marks the
// greeting as shown in the current user's settings, so use a throw-away
// wine prefix.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reader/app/ReaderClass_win.h"
#include "reader/app/regstuff.h"
#include "reader/book/bookstyle.h"
#include "reader/book/loading.h"
#include "reader/imaging/embed.h"
#include "tools/bookwriter/bookwriter.h"

using namespace pagorix;

namespace {

double Now() {
    LARGE_INTEGER C, F;
    QueryPerformanceCounter(&C);
    QueryPerformanceFrequency(&F);
    return double(C.QuadPart) * 1000.0 / double(F.QuadPart);
}

double Median(int Runs, const std::function<void()>& Work) {
    std::vector<double> T;
    for (int i = 0; i < Runs; ++i) {
        const double A = Now();
        Work();
        T.push_back(Now() - A);
    }
    std::sort(T.begin(), T.end());
    return T[T.size() / 2];
}

// A two-page book whose pages are full columns of justified text.
std::vector<uint8_t> DenseBook(int Pages, bool MixStyles = true) {
    TBookWriter W;
    W.Title = "Bench";
    W.Edition = "1";
    W.BookWidth = 760;
    W.BookHeight = 540;
    W.LeftMargin = 30;
    W.RightMargin = 410;
    W.TopMargin = 36;
    W.BottomMargin = 50;
    W.FirstSpreadPage = 1;
    W.AddImage(TBookImage{1, 0, 1, 1, {0x00FFFFFF}});
    for (int d = 0; d < 10; ++d) {
        int I = W.AddImage(TBookImage{14, 0, 10, 14, std::vector<uint32_t>(140, 0x00404040)});
        if (d == 0) W.DigitImages = I;
    }
    const int Body = W.AddStyle(TBookStyle{"Times New Roman", 0, 12, 0, 1, ""});
    const int Bold = W.AddStyle(TBookStyle{"Arial", 1, 12, 0x00202080, 1, ""});
    const std::string Text = "the quick brown fox jumps over a lazy dog and runs ";
    for (int p = 0; p < Pages; ++p) {
        TBookPage Page;
        for (int l = 0; l < 23; ++l) {
            TBookLine L;
            L.Height = 19;
            L.Ascent = 15;
            L.Descent = 4;
            L.Align = 3;
            for (size_t c = 0; c < 44; ++c)
                L.Items.push_back(TBookItem{uint16_t(uint8_t(Text[(c + size_t(l)) % Text.size()])),
                                            uint16_t(MixStyles && c % 11 == 0 ? Bold : Body)});
            Page.Lines.push_back(L);
        }
        W.AddPage(Page);
    }
    return W.Build();
}

std::unique_ptr<TBook> Load(const std::vector<uint8_t>& Bytes) {
    auto F = std::make_unique<TMemFile>();
    F->Write(Bytes.data(), int32_t(Bytes.size()));
    F->Seek(0);
    auto B = std::make_unique<TBook>();
    LoadBook(*B, std::move(F));
    return B;
}

} // namespace

int main() {
    if (Styles.empty()) InitStyles();
    EmbedStartup();
    WriteSetting("Setup", "FirstLaunch", "True");
    const std::vector<uint8_t> Small = DenseBook(20), Big = DenseBook(300);

    TWinPtr<TPagorix> W = NewWin<TPagorix>(Load(Small));
    W->Show();
    W->Book->GoToPage(5);
    bool Forward = true;
    const double Turn = Median(200, [&] {
        if (Forward)
            W->Book->NextPage();
        else
            W->Book->PrevPage();
        Forward = !Forward;
    });
    const double Blit = Median(200, [&] {
        W->Surface->BlitTo(W->DC, 0, 0);
        GdiFlush();
    });
    W->HotArea = 4;
    W->Intensity = 50;
    const double Fade = Median(200, [&] {
        W->DrawHighlight();
        W->Composite->BlitTo(W->DC, 0, 0);
        GdiFlush();
    });
    W->Terminate();
    W.reset();

    // The same turn with one text style: no font changes inside the lines.
    W = NewWin<TPagorix>(Load(DenseBook(20, false)));
    W->Show();
    W->Book->GoToPage(5);
    const double PlainTurn = Median(200, [&] {
        if (Forward)
            W->Book->NextPage();
        else
            W->Book->PrevPage();
        Forward = !Forward;
    });
    W->Terminate();
    W.reset();

    const double Start = Median(5, [&] {
        TWinPtr<TPagorix> S = NewWin<TPagorix>(Load(Big));
        S->Terminate();
    });

    std::printf("page turn of a dense spread: %.3f ms (%.1f x one full-window BitBlt of %.3f ms)\n",
                Turn, Turn / Blit, Blit);
    std::printf("page turn of a dense spread in one text style: %.3f ms\n", PlainTurn);
    std::printf("fade frame (DrawHighlight + blit): %.3f ms (timer period 50 ms)\n", Fade);
    std::printf("start-up to first paint, 300-page book (no splash): %.1f ms\n", Start);
    return 0;
}
