/*
 * Replaces the program's operator new and delete so that a test can make one chosen allocation
 * fail, builds and loads test books, some with spoilt pages, and reads back what a window shows.
 * The failure hangs on a shared counter that the test's own allocations take down too, so it is
 * armed right before the code under test and disarmed right after. Message boxes are answered by a
 * script in a single slot, set before the call that opens the box.
 */
#include "readertest_win.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "reader/app/regstuff.h"
#include "reader/book/loading.h"

namespace {
// Allocations left before the one that fails; -1 when none is to fail.
std::atomic<long> AllocationsBeforeFailure{-1};
std::atomic<bool> Failed{false};
} // namespace

// The whole test program allocates through these; unarmed they are plain
// malloc and free, as the runtime's own. (The compiler cannot tell that
// these replace the pair it matches free against.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t Size) {
    // The first test keeps an unarmed counter at -1. Armed with 2, it lets two allocations pass as
    // it goes to 1 and 0; the third takes it to -1 and throws, so it fires once and disarms
    // itself.
    if (AllocationsBeforeFailure.load() >= 0 && AllocationsBeforeFailure.fetch_sub(1) == 0) {
        Failed = true;
        throw std::bad_alloc();
    }
    // malloc may return null for 0 bytes, which would look like exhausted memory here, so at least
    // one byte is asked for.
    if (void* P = std::malloc(Size ? Size : 1)) return P;
    throw std::bad_alloc();
}
void operator delete(void* P) noexcept {
    std::free(P);
}
void operator delete(void* P, std::size_t) noexcept {
    std::free(P);
}

namespace readertest {

void FailAllocation(long N) {
    Failed = false;
    AllocationsBeforeFailure = N;
}
bool AllocationFailed() {
    return Failed;
}
// Failed is left as it is, so a test can disarm first and ask AllocationFailed afterwards.
void StopFailing() {
    AllocationsBeforeFailure = -1;
}

namespace {
constexpr int LineHeight = 20;
constexpr int PageTop = 20;

int FirstTargetLine(const TBookSpec& Spec) {
    return 1 + (Spec.Links ? 2 : 0);
}
} // namespace

int LinkTargetRow(const TBookSpec& Spec, int I) {
    return PageTop + LineHeight * (FirstTargetLine(Spec) + I) + LineHeight / 2;
}

std::vector<uint8_t> BookBytes(const TBookSpec& Spec) {
    TBookWriter W;
    W.Title = Spec.Title;
    W.Author = "A. Writer";
    W.Publisher = "Test House";
    W.Edition = Spec.Edition;
    W.BookHeight = std::max<int>(
        400, PageTop + LineHeight * (FirstTargetLine(Spec) + int(Spec.LinkTargets.size())) + 40);
    W.TopMargin = PageTop;
    W.BottomMargin = 40;
    W.LeftMargin = 20;
    if (Spec.TwoPage) {
        W.BookWidth = 600;
        W.RightMargin = 320; // column 260: two fit side by side
        W.FirstSpreadPage = Spec.FirstSpread;
        W.SpineLine = 1;
        W.SpineColour = 0x00808080;
    } else {
        W.BookWidth = 300;
        W.RightMargin = 20;
    }
    // Tests that both are given, not their values: 0 or -1 goes into the book as it is, which lets
    // a test make page sizes the loader must refuse.
    if (Spec.Width && Spec.Height) {
        W.BookWidth = *Spec.Width;
        W.BookHeight = *Spec.Height;
        W.LeftMargin = W.RightMargin = W.TopMargin = W.BottomMargin = 0;
    }
    // Picture 0 (a picture item of code 0 is put at the page's corner, so
    // digits start at 1), then the digit pictures 0..9, 6 x 8, each its own
    // colour.
    W.AddImage(TBookImage{0, 0, 1, 1, {0x00FFFFFF}});
    for (int d = 0; d < 10; ++d) {
        TBookImage I;
        I.Width = 6;
        I.Height = 8;
        I.Baseline = 8;
        I.Cells.assign(48, 0x00100000u * uint32_t(d + 1) + 0x30);
        int Index = W.AddImage(I);
        if (d == 0) W.DigitImages = Index;
    }
    const int Text = W.AddStyle(TBookStyle{"Arial", 0, 12, 0, 1, ""});
    const int Link = W.AddStyle(TBookStyle{"Arial", 0, 12, 0x00FF0000, 1, "#target"});
    const int Dead = W.AddStyle(TBookStyle{"Arial", 1, 12, 0x00FF0000, 1, "#nowhere"});
    std::vector<int> Targets;
    for (const std::string& T : Spec.LinkTargets)
        Targets.push_back(W.AddStyle(TBookStyle{"Arial", 0, 12, 0x00FF0000, 1, T}));
    if (Spec.Links) W.AddAnchor("target", Spec.AnchorPage);
    for (int p = 0; p < Spec.Pages; ++p) {
        TBookPage Page;
        auto AddText = [&](const std::string& S, int Style) {
            TBookLine L;
            L.Height = LineHeight;
            L.Ascent = 15;
            L.Descent = 5;
            for (char C : S)
                L.Items.push_back(TBookItem{uint16_t(uint8_t(C)), uint16_t(Style)});
            Page.Lines.push_back(L);
        };
        AddText("Page " + std::to_string(p), Text);
        for (int l = 0; l < Spec.Lines; ++l) {
            const std::string Words =
                "line " + std::to_string(l) + " of page " + std::to_string(p) + " with a few words";
            TBookLine L;
            L.Height = LineHeight;
            L.Ascent = 15;
            L.Descent = 5;
            L.Align = uint8_t(l % 4);
            for (size_t c = 0; c < Words.size(); ++c) {
                const int Style = (c + size_t(l)) % 9 == 0 ? Dead : c % 13 == 5 ? Link : Text;
                L.Items.push_back(TBookItem{uint16_t(uint8_t(Words[c])), uint16_t(Style)});
            }
            Page.Lines.push_back(L);
        }
        if (Spec.Links && p == 0) {
            AddText("WWWWWWWW", Link);
            AddText("MMMMMMMM", Dead);
        }
        if (p == 0)
            for (int Style : Targets)
                AddText("LINK", Style);
        W.AddPage(Page);
    }
    std::vector<uint8_t> Bytes = W.Build();
    // Changes finished bytes in place, so the lengths and offsets around them stay as built. Each
    // page must exist and be named once: a second XOR would restore its bytes.
    for (int p : Spec.Damaged) {
        // The page table follows the header, the image and the anchor block.
        int32_t At = 1595, N = 0;
        // Each block is a 4-byte length and then that many bytes, so two steps lead past both.
        // memcpy is used because these positions need not be aligned.
        for (int Block = 0; Block < 2; ++Block) {
            std::memcpy(&N, &Bytes[size_t(At)], 4);
            At += 4 + N;
        }
        int32_t Offset = 0;
        std::memcpy(&Offset, &Bytes[size_t(At) + 4 + 4 * size_t(p)], 4);
        // Past the block's reserved byte, its length, the stream's length
        // and its header: the compressed data itself.
        for (int32_t K = Offset + 17; K < Offset + 41; ++K)
            Bytes[size_t(K)] ^= 0x5A;
    }
    return Bytes;
}

std::vector<TCell> Cells(TXif& View) {
    std::vector<TCell> C;
    for (uint32_t y = 0; y < View.Height; ++y)
        for (uint32_t x = 0; x < View.Width; ++x)
            C.push_back(View.CellAt(int32_t(x), int32_t(y)));
    return C;
}

std::vector<TCell> WindowCells(pagorix::TWin& W) {
    const int32_t Width = W.WindowWidth(), Height = W.WindowHeight();
    TXif Shot(uint32_t(Width), uint32_t(Height), true);
    HDC Window = GetDC(W.Handle);
    BitBlt(static_cast<HDC>(Shot.DC), 0, 0, Width, Height, Window, 0, 0, SRCCOPY);
    ReleaseDC(W.Handle, Window);
    // GDI may hold drawing calls back in a batch; the flush makes the copy reach Shot before its
    // cells are read.
    GdiFlush();
    std::vector<TCell> C = Cells(Shot);
    for (TCell& Cell : C)
        Cell &= 0x00FFFFFF; // the screen has no fourth byte
    return C;
}

std::unique_ptr<TBook> LoadTestBook(const TBookSpec& Spec) {
    std::vector<uint8_t> Bytes = BookBytes(Spec);
    auto File = std::make_unique<TMemFile>();
    File->Write(Bytes.data(), int32_t(Bytes.size()));
    File->Seek(0);
    auto B = std::make_unique<TBook>();
    LoadBook(*B, std::move(File));
    return B;
}

void CleanSettings(bool GreetingShown) {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Pagorix\\Books");
    if (GreetingShown)
        WriteSetting("Setup", "FirstLaunch", "True");
    else
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Pagorix\\Setup");
}

namespace {
std::function<void()> Pending;
void CALLBACK Fire(HWND, UINT, UINT_PTR Id, DWORD) {
    KillTimer(nullptr, Id);
    auto S = std::move(Pending);
    Pending = nullptr;
    if (S) S();
}
} // namespace

// Without a window each call makes a new timer, run by whichever message loop of this thread
// dispatches it. An earlier timer still waiting runs the script that is in the slot by then, or
// nothing if it is empty.
void OnNextBox(std::function<void()> Script) {
    Pending = std::move(Script);
    SetTimer(nullptr, 0, 10, Fire);
}

void CloseNextBox(TSeenBox& Seen, int KeyCode, std::function<void()> Also) {
    OnNextBox([&Seen, KeyCode, Also] {
        pagorix::THelpWin* B = pagorix::OpenMessageBox();
        if (B == nullptr) return;
        Seen.Seen = true;
        Seen.Text = B->Message;
        char C[128] = {};
        GetWindowTextA(B->Handle, C, sizeof C);
        Seen.Caption = C;
        Seen.Buttons.clear();
        for (auto& Btn : B->Buttons)
            Seen.Buttons.push_back(Btn.ButtonCaption);
        // Runs while the box is still open, so it can look at the state behind it; the key that
        // closes the box has to come last.
        if (Also) Also();
        SendMessageA(B->Handle, WM_KEYDOWN, WPARAM(KeyCode), 0);
    });
}

} // namespace readertest
