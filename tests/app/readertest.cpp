/*
 * Makes small books in memory, loads them through the reader's own loader, resets the reader's
 * registry settings and answers message boxes that would otherwise block a test. A box is answered
 * by a script kept in one shared slot and run by a thread timer, so it must be set before the call
 * that opens the box. Setting another script replaces the one still waiting, and a script that has
 * run leaves the slot empty.
 */
#include "readertest.h"

#include "reader/app/regstuff.h"
#include "reader/book/loading.h"

namespace readertest {

std::vector<uint8_t> BookBytes(const TBookSpec& Spec) {
    TBookWriter W;
    W.Title = Spec.Title;
    W.Author = "A. Writer";
    W.Publisher = "Test House";
    W.Edition = Spec.Edition;
    W.BookHeight = 400;
    W.TopMargin = 20;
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
    // Both must be 0 or more, or neither is used. The size replaces the two-page width too, and 0
    // is passed on as it stands.
    if (Spec.Width >= 0 && Spec.Height >= 0) {
        W.BookWidth = Spec.Width;
        W.BookHeight = Spec.Height;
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
    if (Spec.Links) W.AddAnchor("target", Spec.AnchorPage);
    for (int p = 0; p < Spec.Pages; ++p) {
        TBookPage Page;
        auto AddText = [&](const std::string& S, int Style) {
            TBookLine L;
            L.Height = 20;
            L.Ascent = 15;
            L.Descent = 5;
            // Through uint8_t first, since a signed char would carry its sign into the code: byte
            // 0xE9 must become 0x00E9, not 0xFFE9.
            for (char C : S)
                L.Items.push_back(TBookItem{uint16_t(uint8_t(C)), uint16_t(Style)});
            Page.Lines.push_back(L);
        };
        AddText("Page " + std::to_string(p), Text);
        if (Spec.Links && p == 0) {
            AddText("WWWWWWWW", Link);
            AddText("MMMMMMMM", Dead);
        }
        W.AddPage(Page);
    }
    return W.Build();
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
// A timer repeats until killed, so that comes first. The slot is emptied before the script runs,
// which lets the script set the next one without losing it on return.
void CALLBACK Fire(HWND, UINT, UINT_PTR Id, DWORD) {
    KillTimer(nullptr, Id);
    auto S = std::move(Pending);
    Pending = nullptr;
    if (S) S();
}
} // namespace

void OnNextBox(std::function<void()> Script) {
    Pending = std::move(Script);
    SetTimer(nullptr, 0, 10, Fire);
}

void CloseNextBox(TSeenBox& Seen, int KeyCode, std::function<void()> Also) {
    // Seen is held by reference and must live until the script has run or been replaced. With no
    // box open it stays untouched, and the script is spent.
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
        if (Also) Also();
        SendMessageA(B->Handle, WM_KEYDOWN, WPARAM(KeyCode), 0);
    });
}

} // namespace readertest
