// ReaderClass, printing and the about and build-date boxes. Each printed
// page is the picture the window shows, enlarged by whole pixels to the
// printer's resolution, in a print job of its own. A step the printer
// fails ends printing, and the reader says that not every page came out.
#include "reader/app/ReaderClass_win.h"

#include <commdlg.h>

#include <new>

#include "base/handles_win.h"
#include "reader/pixels/xifzoom.h"

namespace pagorix {

namespace {

// The two global blocks PrintDlg hands back with the printer DC.
class TPrintBlocks {
  public:
    explicit TPrintBlocks(PRINTDLGA& P) : P(P) {}
    TPrintBlocks(const TPrintBlocks&) = delete;
    TPrintBlocks& operator=(const TPrintBlocks&) = delete;
    ~TPrintBlocks() {
        if (P.hDevMode) GlobalFree(P.hDevMode);
        if (P.hDevNames) GlobalFree(P.hDevNames);
    }

  private:
    PRINTDLGA& P;
};

// A print job on a printer DC.
class TGdiPrinter final : public TPrintTarget {
  public:
    explicit TGdiPrinter(HDC Dc) : Dc(Dc) {}
    bool StartDoc(const char* Name) override {
        DOCINFOA Job{};
        Job.cbSize = sizeof Job;
        Job.lpszDocName = Name;
        return StartDocA(Dc, &Job) > 0;
    }
    bool StartPage() override { return ::StartPage(Dc) > 0; }
    bool EndPage() override { return ::EndPage(Dc) > 0; }
    bool EndDoc() override { return ::EndDoc(Dc) > 0; }
    void AbortDoc() override { ::AbortDoc(Dc); }
    std::int32_t DotsPerInchX() override { return GetDeviceCaps(Dc, LOGPIXELSX); }
    std::int32_t DotsPerInchY() override { return GetDeviceCaps(Dc, LOGPIXELSY); }
    void Blit(TXif& Picture) override { Picture.BlitTo(Dc, 0, 0); }

  private:
    HDC Dc;
};

} // namespace

void TPagorix::PrintSettings(PRINTDLGA& Dialog) const {
    static_assert(sizeof(PRINTDLGA) == 66 || sizeof(void*) != 4,
                  "PRINTDLG is 66 bytes on 32-bit Windows");
    Dialog = PRINTDLGA{};
    Dialog.lStructSize = sizeof Dialog;
    Dialog.hwndOwner = Handle;
    Dialog.Flags = PD_RETURNDC | PD_NOSELECTION;
    Dialog.nFromPage = Dialog.nToPage = DialogPage(Book->PageIndex);
    Dialog.nMinPage = 0;
    Dialog.nMaxPage = DialogPage(Book->PageCount() - 1);
    Dialog.nCopies = 1;
}

void TPagorix::PrintPages() {
    PRINTDLGA Dialog;
    PrintSettings(Dialog);
    if (!PrintDlgA(&Dialog)) return;
    TPrintBlocks Blocks(Dialog);
    TScopedMemDC Printer(Dialog.hDC);
    TGdiPrinter Target(Printer.Get());
    PrintTo(Target, Dialog.nFromPage, Dialog.nToPage);
}

void TPagorix::PrintTo(TPrintTarget& Printer, std::int32_t From, std::int32_t To) {
    const std::int32_t Saved = Book->PageIndex;
    bool Printed = true;
    for (std::int32_t P = From; P <= To && Printed; ++P) {
        Book->GoToPage(P);
        ComposePage();
        if (!Printer.StartDoc("Pagorix page")) {
            Printed = false;
            break;
        }
        Printed = Printer.StartPage();
        if (Printed) {
            const std::uint64_t W =
                std::uint64_t(Surface->Width) * PrintScale(Printer.DotsPerInchX());
            const std::uint64_t H =
                std::uint64_t(Surface->Height) * PrintScale(Printer.DotsPerInchY());
            try {
                // Past a side of 2^31 no view can be made at all.
                if (W > 0x7FFFFFFF || H > 0x7FFFFFFF) throw std::bad_alloc();
                std::unique_ptr<TXif> Copy =
                    ScaledCopy(*Surface, std::uint32_t(W), std::uint32_t(H));
                Printer.Blit(*Copy);
            } catch (const std::bad_alloc&) {
                Printed = false; // the enlarged page was not made
            }
            Printed = Printed && Printer.EndPage();
        }
        if (!Printed) {
            Printer.AbortDoc();
            break;
        }
        Printed = Printer.EndDoc();
    }
    Book->GoToPage(Saved);
    ProcessPendingMessage();
    MessageBox(Printed ? "Printing completed" : PrintFailedText, "", {"Ok"});
}

void TPagorix::ShowAbout() {
    const std::int32_t Saved = Book->PageIndex;
    ResetIntensity();
    Book->GoToPage(0);
    MessageBox(BookInfoText(), "Pagorix - About", {"Ok"});
    Book->GoToPage(Saved);
}

void TPagorix::ShowBuildDate() {
    MessageBox("Build date:\r\n  " + BuildDate(), "Build date", {"Okay"});
}

} // namespace pagorix
