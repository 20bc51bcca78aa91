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
        PlaySound(ExtractFileName(src), ExtractFileExt(src));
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
    LoadPage(viewer, [&] {
        TMemoryStream page;
        if (!RestoreFile(link.FileName, page)) return;
        if (PageKindOf(link.FileName) == pkPicture) {
            // A picture is shown the way a picture page is, not as text;
            // one that is not in the book changes nothing, like a missing
            // page.
            TStringList doc;
            for (const std::string& line : PictureDocument(link.FileName))
                doc.Add(line);
            viewer.LoadStrings(doc);
            return;
        }
        page.SetPosition(0);
        viewer.LoadFromStream(page);
        if (!link.Anchor.empty()) viewer.ScrollToAnchor(link.Anchor);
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

void TEbookF::ImageRequest(const std::string& src, TMemoryStream*& stream) {
    // Pictures are asked for while a page loads, never while a restore
    // runs; should one come then, it stays missing rather than wait.
    if (!ImageStream || Restoring()) return;
    try {
        ImageStream->SetPosition(0);
        if (!RestoreFile(ExtractFileName(src), *ImageStream)) return;
        // The stream serves every picture; cut what a larger earlier one
        // left behind so the viewer reads exactly this picture.
        ImageStream->SetSize(ImageStream->Position());
        stream = ImageStream.get();
    } catch (const std::bad_alloc&) {
        // The picture stays missing and its memory is given back; the page
        // that asked for it says so once its load is over (a box now would
        // run messages in the middle of the viewer's load).
        ImageStream->Clear();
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
    ImageRequest(SRC, Stream);
}

void TEbookF::RviewerImageRequest(TObject*, const std::string& SRC, TMemoryStream*& Stream) {
    TLoadEvent during(inLoadEvent_);
    ImageRequest(SRC, Stream);
}

// --- sounds ---

void TEbookF::PlaySound(const std::string& name, const std::string& ext) {
    if (!IsSoundExtension(ext)) return;
    TMemoryStream sound;
    if (!RestoreFile(name, sound)) return;
    std::string path = SoundTempFile(ProgramFolder, ext);
    try {
        sound.SaveToFile(path);
    } catch (const std::exception& e) {
        ShowErrorBox(e.what());
        return;
    }
    OpenInShell(path, true);
}

void TEbookF::LviewerSoundRequest(TObject*, const std::string& SRC, int, bool) {
    std::string name = ExtractFileName(SRC);
    if (!IsSoundExtension(ExtractFileExt(name))) return;
    TLoadEvent during(inLoadEvent_);
    try {
        Command([this, name] { PlaySound(name, ExtractFileExt(name)); });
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
    Command([this] { OwnerName = InputBox("Book Owner", "Enter your name:", OwnerName); });
}

void TEbookF::btnleftprintClick(TObject*) {
    Command([this] { LViewer->Print(1, 999); });
}

void TEbookF::btnrightprintClick(TObject*) {
    Command([this] { RViewer->Print(1, 999); });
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
