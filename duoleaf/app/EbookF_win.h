// TEbookF: the reader's main window (Win32 only).
//
// From top to bottom: the menu, a tool panel with seven flat buttons, the
// two page viewers side by side (the right one hidden in single-page mode)
// and a status bar with one panel per page. At creation the form opens its
// own executable, finds the archive appended to it, reads its settings and
// the page list and shows the first spread; at exit it writes the settings
// back and deletes its temporary sound files.
//
// Restores let window messages run between blocks, so a command or a
// viewer event can arrive while a restore is under way. Such commands are
// queued and run, in order, once the running command has finished; they
// never start a second restore or touch the shared streams mid-restore.
//
// duoleaf/app is the program: it stands on duoleaf/forms, duoleaf/archive,
// htmlview and base/, and nothing below it knows of it.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "duoleaf/app/EbookU.h"
#include "duoleaf/app/kxFormIni.h"
#include "duoleaf/archive/backup.h"
#include "duoleaf/forms/Buttons_win.h"
#include "duoleaf/forms/ComCtrls_win.h"
#include "duoleaf/forms/ExtCtrls_win.h"
#include "duoleaf/forms/Forms_win.h"
#include "duoleaf/forms/Menus_win.h"
#include "htmlview/HTMLViewer.h"

// Holds a window that another object made and owns (the viewers'), so the
// form's alignment can place it.
class TViewerPlace : public TWinControl {
  public:
    // The viewer's window must exist; it keeps its layout in step with
    // its window's size.
    TViewerPlace(TComponent* owner, TWinControl* parent, THTMLViewer& viewer);
    // Leaves the window to the viewer.
    ~TViewerPlace() override;
};

class TEbookF : public TForm {
  public:
    // exePath: the executable that carries the book (the running program's
    // own path when empty); a relative path is taken from the current folder.
    TEbookF(TComponent* owner, std::string exePath = std::string());
    ~TEbookF() override;

    // --- components ---
    TMainMenu MainMenu1;
    TMenuItem *View1, *First1, *Previous1, *page1, *Next1, *Last1;
    TMenuItem *Options1, *SinglePage1, *N1, *Owner1, *Help1, *About1;
    TPopupMenu Lpop, Rpop;
    TMenuItem *Copy1, *Copy2;
    std::unique_ptr<TPanel> Panel1;
    std::unique_ptr<TSpeedButton> btnleftprint, btnfirst, btnprev, btngopage, btnfwd, btnlast,
        btnrightprint;
    std::unique_ptr<TStatusBar> StatusBar1;
    std::unique_ptr<THTMLViewer> LViewer, RViewer;
    std::unique_ptr<TViewerPlace> LViewerPlace, RViewerPlace;
    TBackupFile BackupFile1;
    TkxFormIni kxFormIni1;

    // --- state ---
    std::unique_ptr<TFileStream> ExeStream;
    uint32_t ArchiveOffset = 0;
    std::unique_ptr<TMemoryStream> ImageStream;
    std::string ProgramFolder, ListFileName;
    std::unique_ptr<TStringList> PageList;
    int FirstPage = 0;     // list index of the first page
    int LastPage = -1;     // list index of the last page
    int PageCount = 0;     // LastPage - FirstPage + 1, set once a page range is found
    bool HasPages = false; // a page range was found; commands need one
    int LeftPage = -1, RightPage = -1;
    bool SinglePageMode = false;
    std::string OwnerName;
    std::string IncludeText;

    // Where web, mail and sound targets go (the shell's "open"); tests
    // replace it.
    std::function<bool(const std::string& target, bool minimized)> OpenInShell;
    // Restores let window messages run at most this often (0: after every
    // block).
    int PumpIntervalMs = 10;

    // --- handlers ---
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormResize(TObject* Sender);
    void btnfirstClick(TObject* Sender);
    void btnprevClick(TObject* Sender);
    void btnfwdClick(TObject* Sender);
    void btnlastClick(TObject* Sender);
    void page1Click(TObject* Sender);
    void SinglePage1Click(TObject* Sender);
    void Owner1Click(TObject* Sender);
    void btnleftprintClick(TObject* Sender);
    void btnrightprintClick(TObject* Sender);
    void Copy1Click(TObject* Sender);
    void Copy2Click(TObject* Sender);
    void About1Click(TObject* Sender);
    void LviewerHotSpotClick(TObject* Sender, const std::string& SRC, bool& Handled);
    void RviewerHotSpotClick(TObject* Sender, const std::string& SRC, bool& Handled);
    void LviewerImageRequest(TObject* Sender, const std::string& SRC, TMemoryStream*& Stream);
    void RviewerImageRequest(TObject* Sender, const std::string& SRC, TMemoryStream*& Stream);
    void LviewerSoundRequest(TObject* Sender, const std::string& SRC, int Loop, bool Terminate);
    void RviewerSoundRequest(TObject* Sender, const std::string& SRC, int Loop, bool Terminate);
    void LViewerInclude(TObject* Sender, const std::string& Command,
                        std::unique_ptr<TStringList> Params, const char*& Buffer, int& BuffSize);
    void RViewerInclude(TObject* Sender, const std::string& Command,
                        std::unique_ptr<TStringList> Params, const char*& Buffer, int& BuffSize);

    // --- steps ---
    void FindBookPages();
    void ShowPages();
    void ArrangeViewers();
    void FitSpread();

    // Restores a file of the book by its file name into out; false when it
    // is missing or damaged (a damaged book is reported, naming the member
    // that could not be read). Throws std::bad_alloc when out could not
    // hold the file.
    bool RestoreFile(const std::string& name, TStream& out);
    // True while a restore runs.
    bool Restoring() const { return restoring_ > 0; }

  private:
    TPageRange Range() const { return {FirstPage, LastPage}; }
    void BuildMenus();
    void BuildToolbar();
    void BuildViewers();
    void SetMinimumSize();
    // Runs a user command now, or after the running one when a restore is
    // under way.
    void Command(std::function<void()> action);
    void Navigate(TPageCommand cmd);
    void ShowSide(int index, THTMLViewer& viewer, int panel);
    // Runs load, which fills the viewer; when memory runs out in it (or in
    // the pictures it asks for), the viewer is cleared, that is reported,
    // and false returned.
    bool LoadPage(THTMLViewer& viewer, const std::function<void()>& load);
    // Shows a problem in the error box, once per user command (a page full
    // of damaged pictures gives one box, not one per picture).
    void ShowProblem(const std::string& text);
    // Marks the start and end of a command for ShowProblem.
    struct TProblemScope {
        TEbookF& form;
        explicit TProblemScope(TEbookF& f);
        ~TProblemScope();
    };
    class TRestoreTarget;
    void HotSpotClick(THTMLViewer& viewer, const std::string& src, bool& handled);
    void ImageRequest(const std::string& src, TMemoryStream*& stream);
    void PlaySound(const std::string& name, const std::string& ext);
    void Include(int pageIndex, const std::string& command, const char*& buffer, int& size);

    std::string exePath_;
    std::string archiveError_; // why the archive cannot be read, or ""
    unsigned long lastPump_ = 0;
    int inLoadEvent_ = 0; // inside a viewer's picture or sound request
    int restoring_ = 0;
    int commandDepth_ = 0;
    int problemScope_ = 0;
    bool problemShown_ = false;
    bool lowMemory_ = false;                  // an allocation failed while a page loaded
    TRestoreTarget* restoreTarget_ = nullptr; // where the running restore writes
    std::deque<std::function<void()>> pending_;
};
