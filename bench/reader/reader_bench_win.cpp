// reader_bench: timings of the reader window under wine (Google Benchmark
// has no Windows build here, so this is a small harness of its own: each
// figure is the median of many runs, timed with the performance counter).
//
//   wine reader_bench.exe
//
// Prints milliseconds for: one full-window BitBlt of a spread (the
// reference); a turn to the neighbouring spread of a dense spread, composed
// ahead while the window waited (NextPage/PrevPage -> exchange -> Paint),
// also as a multiple of the BitBlt, at once and after a 20 ms wait; a jump
// to a far page (GoToPage -> the pages read and composed -> Paint), with
// several text styles and with one; one fade frame (DrawHighlight and the
// blit); start-up to the first paint for a 300-page book (loading and
// Setup, no splash: the book is handed to the window, so no information
// box is shown). It marks the greeting as shown in the current user's
// settings, so use a throw-away wine prefix.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reader/app/ReaderClass_win.h"
#include "reader/app/regstuff.h"
#include "reader/app/spreads.h"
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

// A two-page book whose pages are full columns of justified text, each
// page's lines other than its neighbours'.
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
                L.Items.push_back(
                    TBookItem{uint16_t(uint8_t(Text[(c + size_t(l + 7 * p)) % Text.size()])),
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

// Lets the window compose ahead, as its loop does while no message waits.
void ComposeAhead(TPagorix& W) {
    while (W.Idle()) {
    }
}

} // namespace

int main() {
    if (Styles.empty()) InitStyles();
    EmbedStartup();
    WriteSetting("Setup", "FirstLaunch", "True");
    const std::vector<uint8_t> Small = DenseBook(40), Big = DenseBook(300);

    TWinPtr<TPagorix> W = NewWin<TPagorix>(Load(Small));
    W->Show();
    // The reference at a spread's width, the width every turn below shows.
    W->Book->GoToPage(5);
    const double Blit = Median(200, [&] {
        W->Surface->BlitTo(W->DC, 0, 0);
        GdiFlush();
    });

    // The same BitBlt of a spread just composed off the screen, as idle
    // time leaves the one a turn shows (its memory is not the cache's
    // anymore, unlike a picture blitted again and again).
    std::vector<double> Fresh;
    {
        TSurface Off(std::uint32_t(W->ViewWidth), std::uint32_t(W->Book->BookHeight));
        T2D Map(W->ViewWidth, W->Book->BookHeight);
        Off.LinkMap = &Map;
        TXif Picture(std::uint32_t(W->ViewWidth), std::uint32_t(W->Book->BookHeight), true);
        TSpreadPages Pages;
        for (int I = 0; I < 100; ++I) {
            ComposeSpread(*W->Book, 5 + 2 * (I % 10), *W->Background, Off, Pages);
            Off.CopyTo(Picture, 0, 0);
            const double A = Now();
            Picture.BlitTo(W->DC, 0, 0);
            GdiFlush();
            Fresh.push_back(Now() - A);
        }
        std::sort(Fresh.begin(), Fresh.end());
    }
    const double FreshBlit = Fresh[Fresh.size() / 2];

    // Ten spreads forward, ten back, each composed ahead before its turn.
    W->Book->GoToPage(5);
    ComposeAhead(*W);
    int Turns = 0, Exchanged = 0;
    std::vector<double> Times;
    for (int Round = 0; Round < 10; ++Round)
        for (int Step = 0; Step < 20; ++Step) {
            const TSurface* Before = W->Surface.get();
            const double A = Now();
            if (Step < 10)
                W->Book->NextPage();
            else
                W->Book->PrevPage();
            GdiFlush();
            Times.push_back(Now() - A);
            ++Turns;
            Exchanged += W->Surface.get() != Before;
            ComposeAhead(*W);
        }
    std::sort(Times.begin(), Times.end());
    const double Turn = Times[Times.size() / 2];

    // The same turns after 20 ms of waiting each, as a reader waits: what
    // the other programs ran meanwhile has taken the cache.
    std::vector<double> Waited;
    W->Book->GoToPage(5);
    ComposeAhead(*W);
    for (int Step = 0; Step < 40; ++Step) {
        Sleep(20);
        const double A = Now();
        if (Step % 20 < 10)
            W->Book->NextPage();
        else
            W->Book->PrevPage();
        GdiFlush();
        Waited.push_back(Now() - A);
        ComposeAhead(*W);
    }
    std::sort(Waited.begin(), Waited.end());
    const double WaitedTurn = Waited[Waited.size() / 2];

    // Jumps between far pages: nothing composed ahead is of use.
    bool Far = false;
    const double Jump = Median(100, [&] {
        W->Book->GoToPage(Far ? 31 : 3);
        GdiFlush();
        Far = !Far;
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

    // The same jump with one text style: no font changes inside the lines.
    W = NewWin<TPagorix>(Load(DenseBook(40, false)));
    W->Show();
    const double PlainJump = Median(100, [&] {
        W->Book->GoToPage(Far ? 31 : 3);
        GdiFlush();
        Far = !Far;
    });
    W->Terminate();
    W.reset();

    const double Start = Median(5, [&] {
        TWinPtr<TPagorix> S = NewWin<TPagorix>(Load(Big));
        S->Terminate();
    });

    std::printf("one full-window BitBlt: %.3f ms; of a spread just composed off the screen: %.3f "
                "ms\n",
                Blit, FreshBlit);
    std::printf("turn to the next or previous dense spread, composed ahead: %.3f ms (%.1f x the "
                "BitBlt, %.1f x that of a spread just composed; %d of %d turns exchanged a spread "
                "composed ahead)\n",
                Turn, Turn / Blit, Turn / FreshBlit, Exchanged, Turns);
    std::printf("the same turn after a 20 ms wait: %.3f ms (%.1f x the BitBlt)\n", WaitedTurn,
                WaitedTurn / Blit);
    std::printf("jump to a far dense spread: %.3f ms (%.1f x the BitBlt)\n", Jump, Jump / Blit);
    std::printf("jump to a far dense spread in one text style: %.3f ms\n", PlainJump);
    std::printf("fade frame (DrawHighlight + blit): %.3f ms (timer period 50 ms)\n", Fade);
    std::printf("start-up to first paint, 300-page book (no splash): %.1f ms\n", Start);
    return 0;
}
