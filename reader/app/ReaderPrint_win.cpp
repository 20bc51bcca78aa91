// ReaderClass, printing and the about and build-date boxes. Each printed
// page is the picture the window shows, enlarged by whole pixels to the
// printer's resolution, in a print job of its own.
#include "reader/app/ReaderClass_win.h"

#include <commdlg.h>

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
    const HDC Dc = Printer.Get();
    const std::int32_t Saved = Book->PageIndex;
    for (std::int32_t P = Dialog.nFromPage; P <= std::int32_t(Dialog.nToPage); ++P) {
        Book->GoToPage(P);
        ComposePage();
        DOCINFOA Job{};
        Job.cbSize = sizeof Job;
        Job.lpszDocName = "Pagorix page";
        if (StartDocA(Dc, &Job) <= 0) continue;
        StartPage(Dc);
        const std::uint32_t ScaleX = std::uint32_t(GetDeviceCaps(Dc, LOGPIXELSX) / 96);
        const std::uint32_t ScaleY = std::uint32_t(GetDeviceCaps(Dc, LOGPIXELSY) / 96);
        std::unique_ptr<TXif> Copy =
            ScaledCopy(*Surface, Surface->Width * ScaleX, Surface->Height * ScaleY);
        if (Copy->Width > 0 && Copy->Height > 0) Copy->BlitTo(Dc, 0, 0);
        Copy.reset();
        EndPage(Dc);
        EndDoc(Dc);
    }
    Book->GoToPage(Saved);
    ProcessPendingMessage();
    MessageBox("Printing completed", "", {"Ok"});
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
