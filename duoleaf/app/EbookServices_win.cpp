// TEbookF's page services: clicked links, pictures, sounds and include
// keywords for both viewers, and the owner, print, copy and about commands
// (see EbookF_win.h).
//
// Only well-formed web and mail addresses and our own temporary sound
// files reach the shell; every other name is only looked up in the
// archive. The viewers
// raise their events from inside their window procedures, so no handler
// lets an exception out.
#include "duoleaf/app/EbookF_win.h"

#include <new>

#include "duoleaf/archive/bookrefs.h"
#include "duoleaf/forms/Dialogs_win.h"
#include "duoleaf/forms/SysUtils.h"

// --- links ---

void TEbookF::HotSpotClick(THTMLViewer& viewer, const std::string& src, bool& handled) {
    handled = true;
    switch (LinkKindOf(src)) {
    case lkWeb:
        OpenInShell(src, false);
        return;
    case lkRefused:
        // A web or mail link that could start a program or open a file:
        // nothing happens, as for a page that is not in the book.
        return;
    case lkSound:
        PlaySound(viewer, src, ExtractFileExt(src));
        return;
    case lkPage:
        break;
    }
    TPageLink link = SplitPageLink(src);
    if (link.FileName.empty()) {
        // "#name" alone points into the page that is showing.
        if (!link.Anchor.empty()) viewer.ScrollToAnchor(link.Anchor);
        return;
    }
    // The reference as written, without the anchor its file-name part has.
    const std::string namePart = ExtractFileName(src);
    const size_t hash = namePart.find('#');
    const std::string target =
        hash == std::string::npos ? src : src.substr(0, src.size() - (namePart.size() - hash));
    LoadPage(viewer, [&] {
        for (const std::string& name : BookReferenceNames(DocumentName(viewer), target)) {
            const std::string file = ExtractFileName(name);
            // A picture is shown the way a picture page is, not as text;
            // one that is not in the book changes nothing, like a missing
            // page.
            if (PageKindOf(file) == pkPicture) {
                TMemoryStream probe;
                if (RestoreFile(file, probe)) {
                    ShowDocument(viewer, file, "");
                    return;
                }
            } else if (ShowDocument(viewer, file, link.Anchor)) {
                return;
            }
            if (damageReported_) return;
        }
    });
}

void TEbookF::LviewerHotSpotClick(TObject*, const std::string& SRC, bool& Handled) {
    Handled = true;
    try {
        Command([this, SRC] {
            bool h;
            HotSpotClick(*LViewer, SRC, h);
        });
    } catch (...) {
        ShowHandlerException();
    }
}

void TEbookF::RviewerHotSpotClick(TObject*, const std::string& SRC, bool& Handled) {
    Handled = true;
    try {
        Command([this, SRC] {
            bool h;
            HotSpotClick(*RViewer, SRC, h);
        });
    } catch (...) {
        ShowHandlerException();
    }
}

// --- pictures ---

void TEbookF::ImageRequest(const THTMLViewer& viewer, const std::string& src,
                           TMemoryStream*& stream, std::unique_ptr<TMemoryStream>& to) {
    // Pictures and sheets are asked for while a page loads, never while a
    // restore runs; should one come then, it stays missing rather than wait.
    if (!to || Restoring()) return;
    try {
        to->SetPosition(0);
        if (!RestoreReference(viewer, src, *to)) return;
        // The stream serves every picture (or sheet); cut what a larger
        // earlier one left behind so the viewer reads exactly this one.
        to->SetSize(to->Position());
        stream = to.get();
    } catch (const std::bad_alloc&) {
        // The picture stays missing and its memory is given back; the page
        // that asked for it says so once its load is over (a box now would
        // run messages in the middle of the viewer's load).
        to->Clear();
        lowMemory_ = true;
    } catch (...) {
        ShowHandlerException();
    }
}

namespace {
struct TLoadEvent {
    int& depth;
    explicit TLoadEvent(int& d) : depth(d) { ++depth; }
    ~TLoadEvent() { --depth; }
};
} // namespace

void TEbookF::LviewerImageRequest(TObject*, const std::string& SRC, TMemoryStream*& Stream) {
    TLoadEvent during(inLoadEvent_);
    ImageRequest(*LViewer, SRC, Stream, ImageStream);
}

void TEbookF::RviewerImageRequest(TObject*, const std::string& SRC, TMemoryStream*& Stream) {
    TLoadEvent during(inLoadEvent_);
    ImageRequest(*RViewer, SRC, Stream, ImageStream);
}

// --- style sheets ---
// A linked sheet is found as a picture is: resolved against the page's
// name (the viewer resolves a sheet's imports against the sheet's URL).

void TEbookF::LviewerStyleSheetRequest(TObject*, const std::string& URL, TMemoryStream*& Stream) {
    TLoadEvent during(inLoadEvent_);
    ImageRequest(*LViewer, URL, Stream, SheetStream);
}

void TEbookF::RviewerStyleSheetRequest(TObject*, const std::string& URL, TMemoryStream*& Stream) {
    TLoadEvent during(inLoadEvent_);
    ImageRequest(*RViewer, URL, Stream, SheetStream);
}

// --- sounds ---

void TEbookF::PlaySound(const THTMLViewer& viewer, const std::string& src, const std::string& ext) {
    if (!IsSoundExtension(ext)) return;
    TMemoryStream sound;
    if (!RestoreReference(viewer, src, sound)) return;
    std::string path = SoundTempFile(ProgramFolder, ext);
    try {
        sound.SaveToFile(path);
    } catch (const std::exception& e) {
        ShowErrorBox(e.what());
        return;
    }
    OpenInShell(path, true);
}

void TEbookF::LviewerSoundRequest(TObject* Sender, const std::string& SRC, int, bool) {
    if (!IsSoundExtension(ExtractFileExt(ExtractFileName(SRC)))) return;
    THTMLViewer* viewer = Sender == RViewer.get() ? RViewer.get() : LViewer.get();
    TLoadEvent during(inLoadEvent_);
    try {
        Command([this, viewer, SRC] { PlaySound(*viewer, SRC, ExtractFileExt(SRC)); });
    } catch (...) {
        ShowHandlerException();
    }
}

void TEbookF::RviewerSoundRequest(TObject* Sender, const std::string& SRC, int Loop,
                                  bool Terminate) {
    LviewerSoundRequest(Sender, SRC, Loop, Terminate);
}

// --- include keywords ---

void TEbookF::Include(int pageIndex, const std::string& command, const char*& buffer, int& size) {
    size = 0;
    IncludeText.clear();
    TIncludeContext c;
    c.OwnerName = OwnerName;
    c.PageCount = PageCount;
    c.PageIndex = pageIndex;
    if (command == "date" || command == "time") {
        c.Now = Now();
        c.Format = SystemFormatSettings();
    }
    IncludeText = IncludeTextFor(command, c);
    if (!IncludeText.empty()) {
        buffer = IncludeText.c_str();
        size = static_cast<int>(IncludeText.size());
    }
}

void TEbookF::LViewerInclude(TObject*, const std::string& Command, std::unique_ptr<TStringList>,
                             const char*& Buffer, int& BuffSize) {
    Include(LeftPage, Command, Buffer, BuffSize);
}

void TEbookF::RViewerInclude(TObject*, const std::string& Command, std::unique_ptr<TStringList>,
                             const char*& Buffer, int& BuffSize) {
    Include(RightPage, Command, Buffer, BuffSize);
}

// --- commands ---

void TEbookF::Owner1Click(TObject*) {
    Command([this] {
        std::string name = InputBox("Book Owner", "Enter your name:", OwnerName);
        if (name == OwnerName) return;
        OwnerName = name;
        // The pages that show the name get it now, not at the next load.
        ReloadDocuments();
    });
}

void TEbookF::btnleftprintClick(TObject*) {
    Command([this] {
        if (LViewer->Print(1, 999) < 0) ShowMessage(PrintFailedText());
    });
}

void TEbookF::btnrightprintClick(TObject*) {
    Command([this] {
        if (RViewer->Print(1, 999) < 0) ShowMessage(PrintFailedText());
    });
}

void TEbookF::Copy1Click(TObject*) {
    LViewer->CopyToClipboard();
}

void TEbookF::Copy2Click(TObject*) {
    RViewer->CopyToClipboard();
}

void TEbookF::About1Click(TObject*) {
    ShowMessage(AboutText());
}
