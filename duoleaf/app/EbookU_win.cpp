// TEbookF: layout, start-up, exit, page display and page commands (see
// EbookF_win.h). The page services (links, pictures, sounds, includes, owner,
// printing, copying, about) are in EbookServices_win.cpp.
#include "duoleaf/app/EbookF_win.h"

#include <new>

#include "duoleaf/app/Glyphs.h"
#include "duoleaf/forms/Dialogs_win.h"
#include "duoleaf/forms/FileUtils_win.h"
#include "duoleaf/forms/SysUtils.h"

namespace {
// The default page background: red 255, green 255, blue 250.
constexpr THtColor kPageBackground = 0xFAFFFF;
// The least height of the pages in the smallest window: a few lines.
constexpr int kMinPageHeight = 80;
} // namespace

// The stream a restore writes into, around the requester's. The archive
// component takes any failure of its output for a damaged member; this
// notes when the output could not grow, so that running out of memory is
// not reported as a damaged book.
class TEbookF::TRestoreTarget : public TStream {
  public:
    explicit TRestoreTarget(TStream& to) : to_(to) {}
    bool OutOfMemory() const { return outOfMemory_; }
    int32_t Read(void* buffer, int32_t count) override { return to_.Read(buffer, count); }
    int32_t Write(const void* buffer, int32_t count) override {
        try {
            return to_.Write(buffer, count);
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
            return 0;
        }
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return to_.Seek(offset, origin); }
    int64_t Size() override { return to_.Size(); }
    void SetSize(int64_t size) override {
        try {
            to_.SetSize(size);
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
            throw;
        }
    }

  private:
    TStream& to_;
    bool outOfMemory_ = false;
};

TEbookF::TProblemScope::TProblemScope(TEbookF& f) : form(f) {
    if (form.problemScope_++ == 0) form.problemShown_ = false;
}

TEbookF::TProblemScope::~TProblemScope() {
    --form.problemScope_;
}

TViewerPlace::TViewerPlace(TComponent* owner, TWinControl* parent, THTMLViewer& viewer)
    : TWinControl(owner, parent) {
    AttachHandle(viewer.Handle());
}

TViewerPlace::~TViewerPlace() {
    handle_ = nullptr;
}

TEbookF::TEbookF(TComponent* owner, std::string exePath)
    : TForm(owner), MainMenu1(this), Lpop(this), Rpop(this), BackupFile1(this), kxFormIni1(this),
      // A full path, so that the settings file and the sound files are
      // found where they were written whatever the current folder becomes.
      exePath_(exePath.empty() ? ParamStr0() : ExpandFileName(exePath)) {
    Name = "EbookF";
    SetCaption(Name);
    SetBounds(192, 121, 696, 480);
    BuildMenus();
    BuildToolbar();
    StatusBar1 = std::make_unique<TStatusBar>(this, this, 2);
    StatusBar1->Name = "StatusBar1";
    MainMenu1.Name = "MainMenu1";
    Lpop.Name = "Lpop";
    Rpop.Name = "Rpop";
    BackupFile1.Name = "BackupFile1";
    kxFormIni1.Name = "kxFormIni1";
    BuildViewers();
    SetMinimumSize();
    OpenInShell = ShellOpen;
    // Restores pump our messages and report damaged members in our box. A
    // message round costs a system call even when nothing waits, and a big
    // book passes thousands of blocks per restore, so the pump runs at most
    // once per PumpIntervalMs. Nor does it run while a viewer is loading
    // (picture and sound requests): a resize or click dispatched then would
    // reach the viewer in the middle of its own load.
    SetBackupHooks({[this] {
                        DWORD now = GetTickCount();
                        if (inLoadEvent_ > 0) return;
                        if (now - lastPump_ < static_cast<DWORD>(PumpIntervalMs)) return;
                        lastPump_ = now;
                        if (Application) Application->ProcessMessages();
                    },
                    [](const std::string& text) { ShowErrorBox(text); }});
    // A member that cannot be read means a damaged book: say which member.
    // Output that could not grow is no damage; the requester reports it.
    BackupFile1.OnError = [this](TObject*, int, const std::string& text) {
        if (restoreTarget_ && restoreTarget_->OutOfMemory()) return;
        ShowProblem(DamagedBookText(BackupFile1.CurrentFileName(), text));
    };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnResize = [this](TObject* s) { FormResize(s); };
}

TEbookF::~TEbookF() {
    // The members go before the form's window does: no handler may run on
    // them from here on (taking the menu bar off resizes the window).
    Destroying();
    SetBackupHooks({});
}

void TEbookF::BuildMenus() {
    auto item = [this](TMenuItem* parent, const char* name, const char* caption, TShortCut sc,
                       std::function<void(TObject*)> click) {
        auto* i = parent->Add(new TMenuItem(this));
        i->Name = name;
        i->Caption = caption;
        i->ShortCut = sc;
        i->OnClick = std::move(click);
        return i;
    };
    View1 = item(&MainMenu1.Items, "View1", "&View", scNone, nullptr);
    First1 = item(View1, "First1", "&First", ShortCut(vkF2, scShift),
                  [this](TObject* s) { btnfirstClick(s); });
    Previous1 = item(View1, "Previous1", "P&revious", ShortCut(vkF2),
                     [this](TObject* s) { btnprevClick(s); });
    page1 = item(View1, "page1", "&Page", ShortCut(vkF3), [this](TObject* s) { page1Click(s); });
    Next1 = item(View1, "Next1", "&Next", ShortCut(vkF4), [this](TObject* s) { btnfwdClick(s); });
    Last1 = item(View1, "Last1", "&Last", ShortCut(vkF4, scShift),
                 [this](TObject* s) { btnlastClick(s); });
    Options1 = item(&MainMenu1.Items, "Options1", "&Options", scNone, nullptr);
    SinglePage1 = item(Options1, "SinglePage1", "&Single Page", scNone,
                       [this](TObject* s) { SinglePage1Click(s); });
    N1 = item(Options1, "N1", "-", scNone, nullptr);
    Owner1 = item(Options1, "Owner1", "&Owner...", scNone, [this](TObject* s) { Owner1Click(s); });
    Help1 = item(&MainMenu1.Items, "Help1", "&Help", scNone, nullptr);
    About1 = item(Help1, "About1", "&About", scNone, [this](TObject* s) { About1Click(s); });
    Copy1 = item(&Lpop.Items, "Copy1", "&Copy", scNone, [this](TObject* s) { Copy1Click(s); });
    Copy2 = item(&Rpop.Items, "Copy2", "&Copy", scNone, [this](TObject* s) { Copy2Click(s); });
    SetMenu(&MainMenu1);
}

void TEbookF::BuildToolbar() {
    Panel1 = std::make_unique<TPanel>(this, this);
    Panel1->Name = "Panel1";
    Panel1->SetHeight(30);
    Panel1->SetAlign(alTop);
    auto button = [this](const char* name, int left, const char* hint,
                         const std::vector<std::string>& glyph,
                         std::function<void(TObject*)> click) {
        auto b = std::make_unique<TSpeedButton>(this, Panel1.get());
        b->Name = name;
        b->SetBounds(left, 2, 23, 22);
        b->SetGlyph(glyph);
        b->SetHint(hint);
        b->OnClick = std::move(click);
        return b;
    };
    btnleftprint = button("btnleftprint", 8, "Print Left Page", glyphs::Print,
                          [this](TObject* s) { btnleftprintClick(s); });
    btnfirst = button("btnfirst", 64, "First Page", glyphs::First,
                      [this](TObject* s) { btnfirstClick(s); });
    btnprev = button("btnprev", 88, "Previous Page", glyphs::Previous,
                     [this](TObject* s) { btnprevClick(s); });
    btngopage = button("btngopage", 112, "Goto Page", glyphs::GotoPage,
                       [this](TObject* s) { page1Click(s); });
    btnfwd =
        button("btnfwd", 136, "Next Page", glyphs::Next, [this](TObject* s) { btnfwdClick(s); });
    btnlast =
        button("btnlast", 160, "Last Page", glyphs::Last, [this](TObject* s) { btnlastClick(s); });
    btnrightprint = button("btnrightprint", 656, "Print Right Page", glyphs::Print,
                           [this](TObject* s) { btnrightprintClick(s); });
    // The panel spans the design-time client width, so the gap to its right
    // edge is kept from there on.
    btnrightprint->SetAnchorRight(true);
}

void TEbookF::SetMinimumSize() {
    // Wide enough for every tool button: the right print button, which
    // keeps its distance to the right edge, stays as far right of the page
    // buttons as the left one is left of them. High enough for the tool
    // panel, the status bar and a few lines of each page.
    int rightGap = Panel1->ClientWidth() - (btnrightprint->Left() + btnrightprint->Width());
    int gap = btnfirst->Left() - (btnleftprint->Left() + btnleftprint->Width());
    int client = btnlast->Left() + btnlast->Width() + gap + btnrightprint->Width() + rightGap;
    int clientHeight = Panel1->Height() + StatusBar1->Height() + kMinPageHeight;
    RECT r{0, 0, client, clientHeight};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(Handle(), GWL_STYLE)), TRUE,
                       static_cast<DWORD>(GetWindowLongA(Handle(), GWL_EXSTYLE)));
    Constraints.MinWidth = r.right - r.left;
    Constraints.MinHeight = r.bottom - r.top;
}

void TEbookF::BuildViewers() {
    auto make = [this](const char* name) {
        auto v = std::make_unique<THTMLViewer>(this);
        v->Name = name;
        v->ViewImages = true;
        v->BorderStyle = htNone;
        v->HistoryMaxCount = 0;
        v->DefFontName = "Times New Roman";
        v->DefPreFontName = "Courier New";
        v->DefOverLinkColor = 0x0000FF; // red
        v->NoSelect = false;
        v->CharSet = htDefaultCharSet;
        v->PrintMarginLeft = v->PrintMarginRight = v->PrintMarginTop = v->PrintMarginBottom = 2;
        v->htOptions = htOverLinksActive | htNoLinkUnderline;
        v->CreateHandle(Handle(), 0, 30, 100, 100);
        return v;
    };
    RViewer = make("RViewer");
    LViewer = make("LViewer");
    RViewerPlace = std::make_unique<TViewerPlace>(this, this, *RViewer);
    RViewerPlace->SetWidth(ClientWidth() / 2);
    RViewerPlace->SetAlign(alRight);
    LViewerPlace = std::make_unique<TViewerPlace>(this, this, *LViewer);
    LViewerPlace->SetAlign(alClient);
    SetPopupMenu(LViewerPlace.get(), &Lpop);
    SetPopupMenu(RViewerPlace.get(), &Rpop);

    LViewer->OnHotSpotClick = [this](TObject* s, const std::string& src, bool& h) {
        LviewerHotSpotClick(s, src, h);
    };
    RViewer->OnHotSpotClick = [this](TObject* s, const std::string& src, bool& h) {
        RviewerHotSpotClick(s, src, h);
    };
    LViewer->OnImageRequest = [this](TObject* s, const std::string& src, TMemoryStream*& st) {
        LviewerImageRequest(s, src, st);
    };
    RViewer->OnImageRequest = [this](TObject* s, const std::string& src, TMemoryStream*& st) {
        RviewerImageRequest(s, src, st);
    };
    LViewer->OnSoundRequest = [this](TObject* s, const std::string& src, int loop, bool t) {
        LviewerSoundRequest(s, src, loop, t);
    };
    RViewer->OnSoundRequest = [this](TObject* s, const std::string& src, int loop, bool t) {
        RviewerSoundRequest(s, src, loop, t);
    };
    LViewer->OnInclude = [this](TObject* s, const std::string& cmd, std::unique_ptr<TStringList> p,
                                const char*& b,
                                int& n) { LViewerInclude(s, cmd, std::move(p), b, n); };
    RViewer->OnInclude = [this](TObject* s, const std::string& cmd, std::unique_ptr<TStringList> p,
                                const char*& b,
                                int& n) { RViewerInclude(s, cmd, std::move(p), b, n); };
}

// --- start-up and exit ---

void TEbookF::FormCreate(TObject*) {
    TProblemScope scope(*this);
    ImageStream = std::make_unique<TMemoryStream>();
    // An executable that cannot be read or carries no archive still opens
    // its window (without pages); the reason is shown once the settings
    // are in place.
    try {
        ExeStream = std::make_unique<TFileStream>(exePath_, fmOpenRead);
        ArchiveOffset = ReadArchiveOffset(*ExeStream);
    } catch (const std::exception& e) {
        archiveError_ = e.what();
    }
    ProgramFolder = ExtractFilePath(exePath_);
    std::string base = ChangeFileExt(ExtractFileName(exePath_), "");
    if (Application) Application->Title = base;
    ListFileName = ChangeFileExt(ExtractFileName(exePath_), ".rea");
    SetCaption(ChangeFileExt(ListFileName, ""));
    kxFormIni1.FileName = ChangeFileExt(exePath_, ".ini");
    kxFormIni1.LoadFormPlacement(*this);
    SinglePageMode = false;
    kxFormIni1.ReadBoolValue("Settings", "PageMode", SinglePageMode);
    SinglePage1->SetChecked(SinglePageMode);
    OwnerName = "Quen Haldor";
    kxFormIni1.ReadStringValue("Settings", "BookOwner", OwnerName);
    ArrangeViewers();
    StatusBar1->SetPanelWidth(0, StatusBar1->ClientWidth() / 2);
    StatusBar1->SetPanelWidth(1, StatusBar1->ClientWidth() / 2);
    PageList = std::make_unique<TStringList>();
    if (!archiveError_.empty()) {
        ShowErrorBox(archiveError_);
        return;
    }
    TMemoryStream list;
    // An unreadable archive header raises "Cannot read archive", which the
    // application shows; the window then opens without pages.
    if (!RestoreFile(ListFileName, list)) {
        ShowMessage(ListFileName + " not found");
        if (Application) Application->Terminate();
        return;
    }
    list.SetPosition(0);
    PageList->LoadFromStream(list);
    FindBookPages();
}

void TEbookF::FindBookPages() {
    HasPages = false;
    TPageRange r = FindPageRange(PageList->Lines());
    FirstPage = r.FirstPage;
    LastPage = r.LastPage;
    if (r.Empty()) {
        ShowMessage("book is empty");
        return;
    }
    PageCount = r.PageCount();
    HasPages = true;
    LViewer->SetDefBackground(kPageBackground);
    RViewer->SetDefBackground(kPageBackground);
    TSpread s = FirstSpread(Range(), SinglePageMode);
    LeftPage = s.LeftPage;
    RightPage = s.RightPage;
    ShowPages();
}

void TEbookF::FormDestroy(TObject*) {
    ImageStream.reset();
    PageList.reset();
    // The settings writes all fail alike when the file cannot be written:
    // one box says so, and the temporary files are still removed.
    if (!kxFormIni1.FileName.empty()) {
        try {
            kxFormIni1.SaveFormPlacement(*this);
            kxFormIni1.WriteBoolValue("Settings", "PageMode", SinglePageMode);
            kxFormIni1.WriteStringValue("Settings", "BookOwner", OwnerName);
        } catch (const std::exception& e) {
            ShowErrorBox(e.what());
        }
    }
    if (!ProgramFolder.empty())
        for (const std::string& f : SoundTempFiles(ProgramFolder))
            if (DiskFileExists(f)) DeleteDiskFile(f);
}

// --- layout ---

void TEbookF::ArrangeViewers() {
    if (SinglePageMode) {
        RViewerPlace->SetVisible(false);
    } else {
        RViewerPlace->SetWidth(ClientWidth() / 2);
        RViewerPlace->SetVisible(true);
    }
}

void TEbookF::FormResize(TObject*) {
    RViewerPlace->SetWidth(ClientWidth() / 2);
    StatusBar1->SetPanelWidth(0, StatusBar1->ClientWidth() / 2);
    StatusBar1->SetPanelWidth(1, StatusBar1->ClientWidth() / 2);
}

// --- pages ---

bool TEbookF::RestoreFile(const std::string& name, TStream& out) {
    if (!ExeStream || !archiveError_.empty()) return false;
    TRestoreTarget target(out);
    struct Running {
        TEbookF& f;
        TRestoreTarget* was;
        Running(TEbookF& form, TRestoreTarget* t) : f(form), was(form.restoreTarget_) {
            ++f.restoring_;
            f.restoreTarget_ = t;
        }
        ~Running() {
            --f.restoring_;
            f.restoreTarget_ = was;
        }
    } running(*this, &target);
    ExeStream->SetPosition(ArchiveOffset);
    bool ok = false;
    try {
        ok = BackupFile1.RestoreFileToStream(*ExeStream, target, name);
    } catch (const EStreamError&) {
        // The archive ends before the member: it was cut short.
        ShowProblem(DamagedBookText(name, ""));
        return false;
    }
    if (target.OutOfMemory()) throw std::bad_alloc();
    return ok;
}

void TEbookF::ShowProblem(const std::string& text) {
    if (problemScope_ > 0 && problemShown_) return;
    problemShown_ = true;
    ShowErrorBox(text);
}

bool TEbookF::LoadPage(THTMLViewer& viewer, const std::function<void()>& load) {
    lowMemory_ = false;
    try {
        load();
    } catch (const std::bad_alloc&) {
        lowMemory_ = true;
    }
    if (!lowMemory_) return true;
    lowMemory_ = false;
    viewer.Clear();
    ShowProblem(NoMemoryForPageText());
    return false;
}

void TEbookF::ShowSide(int index, THTMLViewer& viewer, int panel) {
    if (index == -1) {
        viewer.Clear();
        return;
    }
    std::string name = ExtractFileName((*PageList)[index]);
    StatusBar1->SetPanelText(panel, StatusText(index, Range(), name));
    // The panel names this page whatever follows: a page that cannot be
    // shown (missing, damaged, too large for memory, of a kind that is not
    // shown) leaves its viewer empty, so the pages never show other pages
    // than the status bar names, and the next page turn goes on from here.
    bool shown = false;
    bool loaded = LoadPage(viewer, [&] {
        switch (PageKindOf(name)) {
        case pkHtml: {
            TMemoryStream page;
            if (RestoreFile(name, page)) {
                page.SetPosition(0);
                viewer.LoadFromStream(page);
                shown = true;
            }
            break;
        }
        case pkPicture: {
            TStringList doc;
            for (const std::string& line : PictureDocument(name))
                doc.Add(line);
            viewer.LoadStrings(doc);
            shown = true;
            break;
        }
        case pkNone:
            break;
        }
    });
    if (loaded && !shown) viewer.Clear();
}

void TEbookF::ShowPages() {
    ShowSide(LeftPage, *LViewer, 0);
    ShowSide(RightPage, *RViewer, 1);
}

void TEbookF::FitSpread() {
    TSpread s = ::FitSpread({LeftPage, RightPage}, Range(), SinglePageMode);
    LeftPage = s.LeftPage;
    RightPage = s.RightPage;
}

void TEbookF::Command(std::function<void()> action) {
    if (restoring_ > 0) {
        // A restore is pumping messages: run this once it is done. A few are
        // enough to keep up with a held key; more are dropped.
        if (pending_.size() < 16) pending_.push_back(std::move(action));
        return;
    }
    TProblemScope scope(*this);
    ++commandDepth_;
    try {
        action();
    } catch (...) {
        --commandDepth_;
        throw;
    }
    --commandDepth_;
    while (commandDepth_ == 0 && restoring_ == 0 && !pending_.empty()) {
        auto next = std::move(pending_.front());
        pending_.pop_front();
        ++commandDepth_;
        try {
            next();
        } catch (...) {
            --commandDepth_;
            throw;
        }
        --commandDepth_;
    }
}

void TEbookF::Navigate(TPageCommand cmd) {
    Command([this, cmd] {
        if (!HasPages) return;
        TSpread s = MovePages(cmd, {LeftPage, RightPage}, Range(), SinglePageMode);
        LeftPage = s.LeftPage;
        RightPage = s.RightPage;
        ShowPages();
    });
}

void TEbookF::btnfirstClick(TObject*) {
    Navigate(pcFirst);
}
void TEbookF::btnprevClick(TObject*) {
    Navigate(pcPrevious);
}
void TEbookF::btnfwdClick(TObject*) {
    Navigate(pcNext);
}
void TEbookF::btnlastClick(TObject*) {
    Navigate(pcLast);
}

void TEbookF::page1Click(TObject*) {
    Command([this] {
        if (!PageList || PageList->Count() == 0 || !HasPages) return;
        std::string answer = InputBox("Reader Page", GotoPrompt(Range()), "");
        TGotoAnswer a = GotoPage(answer, Range(), SinglePageMode);
        if (a.Kind == TGotoAnswer::gaMessage) ShowMessage(a.Message);
        if (a.Kind != TGotoAnswer::gaGo) return;
        LeftPage = a.Spread.LeftPage;
        RightPage = a.Spread.RightPage;
        ShowPages();
    });
}

void TEbookF::SinglePage1Click(TObject*) {
    Command([this] {
        SinglePage1->SetChecked(!SinglePage1->Checked());
        SinglePageMode = SinglePage1->Checked();
        ArrangeViewers();
        if (!HasPages) return;
        FitSpread();
        ShowPages();
    });
}
