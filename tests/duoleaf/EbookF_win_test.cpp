// The reader's main window with real book executables: start-up, pages in
// both modes, the go-to box, settings at exit, links, sounds, includes,
// pictures, failures, and commands that arrive while a restore runs.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/ascii.h"
#include "duoleaf/app/EbookF_win.h"
#include "duoleaf/forms/IniFiles.h"
#include "duoleaf/forms/SysUtils.h"
#include "tests/forms/AccessViolations_win.h"
#include "tests/support/archive_builder.h"
#include "tests/support/dialog_driver_win.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kPic =
    std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xfe\x08", 21) +
    "comments" + std::string("\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 18);
const std::string kMap =
    std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff,\x00\x00\x00\x00"
                "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                35);

std::string Page(const std::string& title, const std::string& body) {
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

std::vector<TArchiveFile> FivePages() {
    std::string filler;
    for (int i = 0; i < 80; ++i)
        filler += "<p>line " + std::to_string(i) + "</p>";
    std::string big = Page("P2", "two " + std::string(30000, 'x'));
    return {
        {"c:\\build\\SAMPLE.REA",
         "c:\\build\\book\\bookbegin.htm\r\nc:\\build\\book\\p1.htm\r\nc:\\build\\book\\p2.htm\r\n"
         "c:\\build\\book\\chapter.html\r\nc:\\build\\pics\\map.gif\r\nc:\\build\\book\\end.txt\r\n"
         "c:\\build\\book\\bookend.htm\r\nc:\\build\\pics\\pic.gif\r\n"},
        {"c:\\build\\book\\P1.HTM",
         Page("P1",
              "Owner [<!--#owner-->] page [<!--#page-->] of [<!--#pages-->] caps [<!--#OWNER-->] "
              "other [<!--#nothing a=\"b\"-->] <p><a href=\"target.htm#deep\">go deep</a></p>" +
                  filler + "<p><a name=\"sec\">section</a></p>")},
        {"c:\\build\\book\\p2.htm", big},
        {"c:\\build\\book\\chapter.html",
         Page("P3", "three <img src=\"c:\\build\\pics\\pic.gif\"> right [<!--#page-->]"), true},
        {"c:\\build\\pics\\map.gif", kMap},
        {"c:\\build\\book\\end.txt", "plain text end"},
        {"c:\\build\\pics\\pic.gif", kPic},
        {"c:\\build\\book\\target.htm", Page("T", filler + "<a name=\"deep\">deep</a>")},
        {"c:\\build\\snd\\tune.mid", "MThd fake midi bytes"},
    };
}

// The document's text with its line breaks as spaces (the viewer wraps
// lines at its width).
std::string Text(THTMLViewer& v) {
    v.SelectAll();
    std::string t = v.SelText(), out;
    for (char c : t) {
        if (c == '\r') continue;
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

struct TShellCall {
    std::string Target;
    bool Minimized;
};

// One start of the program on a book: the application, the form and a
// record of what reached the shell.
struct TRun {
    TApplication app;
    TEbookF* form = nullptr;
    std::vector<TShellCall> shell;
    explicit TRun(const std::string& exe) {
        app.Initialize();
        form = app.CreateForm<TEbookF>(exe);
        form->OpenInShell = [this](const std::string& t, bool m) {
            shell.push_back({t, m});
            return true;
        };
    }
    std::string Spread() const {
        return std::to_string(form->LeftPage) + "," + std::to_string(form->RightPage);
    }
    std::string Status(int i) const { return form->StatusBar1->PanelText(i); }
};

// A folder of its own for each test book, as a Windows path ending in '\\',
// inside one temporary folder that goes when the test program ends.
std::string BookFolder(const std::string& name) {
    static TTempFolder books("duoleaf-books");
    const std::filesystem::path dir = books / name;
    std::filesystem::create_directories(dir);
    return dir.string() + "\\";
}

std::string NewBook(const char* name, const std::vector<TArchiveFile>& files) {
    std::string dir = BookFolder(name);
    for (const char* f : {"Sample.ini", "tmpsound.MID", "tmpsound.WAV", "tmpsound.mp3"})
        DeleteFileA((dir + f).c_str());
    RemoveDirectoryA((dir + "Sample.ini").c_str());
    std::ofstream(dir + "Sample.exe", std::ios::binary) << BookExecutable(files);
    return dir + "Sample.exe";
}

} // namespace

TEST(EbookFWin, StartsWithFirstSpreadAndNamesFromExecutable) {
    TRun run(NewBook("start", FivePages()));
    TEbookF& f = *run.form;
    EXPECT_EQ(f.Caption(), "Sample");
    EXPECT_EQ(run.app.Title, "Sample");
    EXPECT_EQ(f.ListFileName, "Sample.rea");
    EXPECT_EQ(f.FirstPage, 1);
    EXPECT_EQ(f.LastPage, 5);
    EXPECT_EQ(f.PageCount, 5);
    EXPECT_EQ(run.Spread(), "1,2");
    EXPECT_EQ(run.Status(0), "page 1 - p1");
    EXPECT_EQ(run.Status(1), "page 2 - p2");
    EXPECT_EQ(f.LViewer->DocumentTitle(), "P1");
    EXPECT_EQ(f.RViewer->DocumentTitle(), "P2");
    EXPECT_EQ(f.LViewer->DefBackground, 0xFAFFFFu);
    EXPECT_NE(Text(*f.LViewer).find("Owner [Quen Haldor] page [1] of [5] caps [] other []"),
              std::string::npos)
        << Text(*f.LViewer).substr(0, 200);
    EXPECT_EQ(f.Left(), 192);
    EXPECT_EQ(f.Top(), 121);
    EXPECT_EQ(f.Width(), 696);
    EXPECT_EQ(f.Height(), 480);
    EXPECT_FALSE(f.SinglePage1->Checked());
    EXPECT_EQ(f.RViewerPlace->Width(), f.ClientWidth() / 2);
    EXPECT_EQ(f.LViewerPlace->Width(), f.ClientWidth() - f.ClientWidth() / 2);
    EXPECT_EQ(f.StatusBar1->PanelWidth(0), f.StatusBar1->ClientWidth() / 2);
}

TEST(EbookFWin, PagesThroughBothModes) {
    TRun run(NewBook("pages", FivePages()));
    TEbookF& f = *run.form;
    struct Step {
        std::function<void()> act;
        const char* spread;
        const char* left;
        const char* right;
    } steps[] = {
        {[&] { f.btnfwdClick(nullptr); }, "3,4", "page 3 - chapter", "page 4 - map"},
        {[&] { f.Next1->Click(); }, "4,5", "page 4 - map", "page 5 - end"},
        {[&] { f.btnprevClick(nullptr); }, "2,3", "page 2 - p2", "page 3 - chapter"},
        {[&] { f.btnlastClick(nullptr); }, "4,5", "page 4 - map", "page 5 - end"},
        {[&] { f.First1->Click(); }, "1,2", "page 1 - p1", "page 2 - p2"},
        {[&] { f.SinglePage1Click(nullptr); }, "1,-1", "page 1 - p1",
         "page 2 - p2"}, // right panel kept
        {[&] { f.btnprevClick(nullptr); }, "1,-1", "page 1 - p1", "page 2 - p2"},
        {[&] { f.btnlastClick(nullptr); }, "5,-1", "page 5 - end", "page 2 - p2"},
        {[&] { f.btnfwdClick(nullptr); }, "5,-1", "page 5 - end", "page 2 - p2"},
        {[&] { f.SinglePage1Click(nullptr); }, "4,5", "page 4 - map", "page 5 - end"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].act();
        EXPECT_EQ(run.Spread(), steps[i].spread) << "step " << i;
        EXPECT_EQ(run.Status(0), steps[i].left) << "step " << i;
        EXPECT_EQ(run.Status(1), steps[i].right) << "step " << i;
    }
    EXPECT_EQ(Text(*f.RViewer).find("plain text end") != std::string::npos, true);
    EXPECT_FALSE(f.SinglePage1->Checked());

    // Spread 3,4: the chapter asks for pic.gif, the picture page for
    // map.gif; the shared stream holds exactly the last picture.
    f.btnprevClick(nullptr);
    EXPECT_EQ(run.Spread(), "2,3");
    EXPECT_NE(Text(*f.RViewer).find("right [3]"), std::string::npos); // "page" of the right viewer
    f.btnfwdClick(nullptr);
    EXPECT_EQ(run.Spread(), "4,5");
    f.btnprevClick(nullptr);
    f.btnprevClick(nullptr);
    f.btnfwdClick(nullptr);
    EXPECT_EQ(run.Spread(), "3,4");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f.ImageStream->Memory()), f.ImageStream->Size()),
              kMap);
    EXPECT_NE(Text(*f.LViewer).find("right [3]"), std::string::npos);

    // Single-page mode hides the right viewer and gives the left one all.
    f.SinglePage1Click(nullptr);
    EXPECT_FALSE(f.RViewerPlace->Visible());
    EXPECT_FALSE(IsWindowVisible(f.RViewer->Handle()) && IsWindowVisible(f.Handle()));
    EXPECT_EQ(f.LViewerPlace->Width(), f.ClientWidth());
    EXPECT_TRUE(f.SinglePage1->Checked());
}

TEST(EbookFWin, KeysReachTheMenuShortcuts) {
    TRun run(NewBook("keys", FivePages()));
    TEbookF& f = *run.form;
    auto key = [&](WORD vk, bool shift) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        PostMessageA(f.LViewer->Handle(), WM_KEYDOWN, vk, 1);
        run.app.ProcessMessages();
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
    };
    key(VK_F4, false);
    EXPECT_EQ(run.Spread(), "3,4");
    key(VK_F4, true);
    EXPECT_EQ(run.Spread(), "4,5");
    key(VK_F2, false);
    EXPECT_EQ(run.Spread(), "2,3");
    key(VK_F2, true);
    EXPECT_EQ(run.Spread(), "1,2");
}

TEST(EbookFWin, GotoPageAnswers) {
    TRun run(NewBook("goto", FivePages()));
    TEbookF& f = *run.form;
    TDialogDriver driver({{IDOK, true, "abc"},
                          {IDOK, false, ""},
                          {IDOK, true, "0"},
                          {IDOK, false, ""},
                          {IDOK, true, "6"},
                          {IDOK, false, ""},
                          {IDOK, true, "3"},
                          {IDCANCEL, true, "2"},
                          {IDOK, true, "5"}});
    for (int i = 0; i < 3; ++i)
        f.page1Click(nullptr);
    EXPECT_EQ(run.Spread(), "1,2");
    f.page1Click(nullptr);
    EXPECT_EQ(run.Spread(), "3,4");
    f.page1Click(nullptr); // cancelled
    EXPECT_EQ(run.Spread(), "3,4");
    f.page1Click(nullptr);
    EXPECT_EQ(run.Spread(), "4,5");
    ASSERT_EQ(driver.Seen.size(), 9u);
    EXPECT_EQ(driver.Seen[0].Caption, "Reader Page");
    EXPECT_EQ(driver.Seen[0].Texts, std::vector<std::string>{"Goto (1 - 5"});
    EXPECT_EQ(driver.Seen[0].Edit, "");
    EXPECT_EQ(driver.Seen[1].Texts, std::vector<std::string>{"abc is an invalid page number"});
    EXPECT_EQ(driver.Seen[3].Texts, std::vector<std::string>{"page out of range"});
    EXPECT_EQ(driver.Seen[5].Texts, std::vector<std::string>{"page out of range"});
}

TEST(EbookFWin, SettingsAreWrittenAtExitAndReadAtStart) {
    std::string exe = NewBook("settings", FivePages());
    std::string ini = ChangeFileExt(exe, ".ini");
    {
        TRun run(exe);
        run.form->SetBounds(50, 60, 700, 500);
        run.app.DestroyForms();
    }
    TIniFile file(ini);
    EXPECT_EQ(file.ReadString("EbookF", "State", "?"), "0");
    EXPECT_EQ(file.ReadString("EbookF", "Left", "?"), "50");
    EXPECT_EQ(file.ReadString("EbookF", "Height", "?"), "500");
    EXPECT_EQ(file.ReadString("Settings", "PageMode", "?"), "0");
    EXPECT_EQ(file.ReadString("Settings", "BookOwner", "?"), "Quen Haldor");
    {
        TRun run(exe);
        EXPECT_EQ(run.form->Left(), 50);
        EXPECT_EQ(run.form->Width(), 700);
        TDialogDriver driver({{IDOK, true, "Ann Reader"}, {IDCANCEL, true, "Nobody"}});
        run.form->Owner1Click(nullptr);
        run.form->Owner1Click(nullptr);
        EXPECT_EQ(run.form->OwnerName, "Ann Reader");
        ASSERT_EQ(driver.Seen.size(), 2u);
        EXPECT_EQ(driver.Seen[0].Caption, "Book Owner");
        EXPECT_EQ(driver.Seen[0].Texts, std::vector<std::string>{"Enter your name:"});
        EXPECT_EQ(driver.Seen[0].Edit, "Quen Haldor");
        EXPECT_EQ(driver.Seen[1].Edit, "Ann Reader");
        run.form->SinglePage1Click(nullptr);
        run.form->SetWindowState(wsMaximized);
        run.app.DestroyForms();
    }
    EXPECT_EQ(file.ReadString("EbookF", "State", "?"), "1");
    EXPECT_EQ(file.ReadString("EbookF", "Left", "?"), "50"); // kept from before
    EXPECT_EQ(file.ReadString("Settings", "PageMode", "?"), "1");
    EXPECT_EQ(file.ReadString("Settings", "BookOwner", "?"), "Ann Reader");
    {
        TRun run(exe);
        EXPECT_EQ(run.form->WindowState(), wsMaximized);
        EXPECT_EQ(run.form->Left(), 50); // where it goes when restored
        EXPECT_EQ(run.form->Width(), 700);
        EXPECT_TRUE(run.form->SinglePageMode);
        EXPECT_TRUE(run.form->SinglePage1->Checked());
        EXPECT_EQ(run.Spread(), "1,-1");
        EXPECT_NE(Text(*run.form->LViewer).find("Owner [Ann Reader]"), std::string::npos);
        run.form->OwnerName.clear(); // confirmed empty: "owner" inserts nothing
        run.form->btnfwdClick(nullptr);
        run.form->btnprevClick(nullptr);
        EXPECT_NE(Text(*run.form->LViewer).find("Owner [] page [1]"), std::string::npos);
    }
}

TEST(EbookFWin, BooksThatCannotBeShown) {
    std::vector<TArchiveFile> noList = FivePages();
    noList.erase(noList.begin());
    std::vector<TArchiveFile> empty = {
        {"SAMPLE.rea", "bookbegin.htm\r\none.htm\r\nbookend.htm\r\n"}, {"one.htm", Page("1", "x")}};
    struct Case {
        const char* name;
        std::vector<TArchiveFile> files;
        const char* message;
        bool terminated;
    } cases[] = {
        {"noarchive", {}, "Cannot read archive", false},
        {"nolist", noList, "Sample.rea not found", true},
        {"empty", empty, "book is empty", false},
    };
    for (auto& c : cases) {
        TDialogDriver driver({{IDOK, false, ""}});
        TRun run(NewBook(c.name, c.files));
        ASSERT_EQ(driver.Seen.size(), 1u) << c.name;
        EXPECT_EQ(driver.Seen[0].Texts, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(run.app.Terminated(), c.terminated) << c.name;
        EXPECT_EQ(run.form->Caption(), "Sample") << c.name;
        EXPECT_FALSE(run.form->HasPages);
        // Without a page range the commands do nothing (and ask nothing).
        run.form->btnfwdClick(nullptr);
        run.form->btnlastClick(nullptr);
        run.form->page1Click(nullptr);
        run.form->SinglePage1Click(nullptr);
        EXPECT_EQ(driver.Seen.size(), 1u) << c.name;
        EXPECT_EQ(run.Spread(), "-1,-1") << c.name;
        EXPECT_TRUE(run.form->SinglePage1->Checked());
    }
}

TEST(EbookFWin, ArchiveHeaderCutShort) {
    std::string exe = NewBook("cutheader", {});
    const TBytes header =
        TArchiveBuilder().I32(0x7f).Raw("DU").Bytes; // a title longer than what follows
    const std::string book = BookExecutable(ReadAll(exe), header);
    std::ofstream(exe, std::ios::binary | std::ios::trunc) << book;
    TDialogDriver driver({TDialogAnswer{IDOK, false, ""}});
    TRun run(exe);
    ASSERT_EQ(driver.Seen.size(), 1u);
    EXPECT_EQ(driver.Seen[0].Texts, std::vector<std::string>{"Cannot read archive"});
    EXPECT_FALSE(run.app.Terminated()); // the window opens, without pages
    EXPECT_FALSE(run.form->HasPages);
    EXPECT_EQ(run.form->Caption(), "Sample");
}

TEST(EbookFWin, LinksSoundsAndTheShell) {
    std::string exe = NewBook("links", FivePages());
    std::string folder = ExtractFilePath(exe);
    TRun run(exe);
    TEbookF& f = *run.form;
    bool handled = false;
    f.RviewerHotSpotClick(f.RViewer.get(), "target.htm#deep", handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(f.RViewer->DocumentTitle(), "T");
    EXPECT_GT(f.RViewer->Position(), 0);
    EXPECT_EQ(f.LViewer->DocumentTitle(), "P1");
    EXPECT_EQ(run.Spread(), "1,2");
    EXPECT_EQ(run.Status(1), "page 2 - p2");

    // Web and mail links go to the shell as they are, secure web addresses
    // too; missing pages change nothing.
    for (const char* src :
         {"http://www.example.org/", "HTTP://EXAMPLE.ORG/A", "mailto:ann@example.org",
          "https://www.example.org/", "missing.htm", "c:\\other\\..\\nothing.htm#x"}) {
        handled = false;
        f.LviewerHotSpotClick(f.LViewer.get(), src, handled);
        EXPECT_TRUE(handled) << src;
    }
    ASSERT_EQ(run.shell.size(), 4u);
    EXPECT_EQ(run.shell[0].Target, "http://www.example.org/");
    EXPECT_FALSE(run.shell[0].Minimized);
    EXPECT_EQ(run.shell[2].Target, "mailto:ann@example.org");
    EXPECT_EQ(run.shell[3].Target, "https://www.example.org/");
    EXPECT_EQ(f.LViewer->DocumentTitle(), "P1");

    // An anchor alone scrolls the page that is showing.
    f.LViewer->SetPosition(0);
    f.LviewerHotSpotClick(f.LViewer.get(), "#sec", handled);
    EXPECT_GT(f.LViewer->Position(), 0);
    EXPECT_EQ(f.LViewer->DocumentTitle(), "P1");

    // A sound is written beside the program, extension in capitals.
    f.LviewerHotSpotClick(f.LViewer.get(), "sounds\\Tune.mid", handled);
    ASSERT_EQ(run.shell.size(), 5u);
    EXPECT_EQ(run.shell[4].Target, folder + "tmpsound.MID");
    EXPECT_TRUE(run.shell[4].Minimized);
    EXPECT_EQ(ReadAll(folder + "tmpsound.MID"), "MThd fake midi bytes");
    // Background sounds: a clear request (empty name) and an unknown kind
    // do nothing; a sound plays the same way.
    f.LviewerSoundRequest(f.LViewer.get(), "", 1, true);
    f.RviewerSoundRequest(f.RViewer.get(), "tune.ogg", 1, false);
    EXPECT_EQ(run.shell.size(), 5u);
    f.RviewerSoundRequest(f.RViewer.get(), "c:\\x\\tune.mid", 1, false);
    EXPECT_EQ(run.shell.size(), 6u);

    // A link to a picture shows the picture, not its bytes as text; one
    // that is not in the book changes nothing.
    f.RviewerHotSpotClick(f.RViewer.get(), "pics\\gone.gif", handled);
    EXPECT_EQ(f.RViewer->DocumentTitle(), "T");
    f.RviewerHotSpotClick(f.RViewer.get(), "pics\\map.gif", handled);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f.ImageStream->Memory()), f.ImageStream->Size()),
              kMap);
    EXPECT_EQ(Text(*f.RViewer).find("GIF"), std::string::npos);
    EXPECT_EQ(run.Status(1), "page 2 - p2");

    // The next page turn starts from the spread before the link.
    f.btnfwdClick(nullptr);
    EXPECT_EQ(run.Spread(), "3,4");

    // At exit the sound files go, other files stay.
    std::ofstream(folder + "tmpsound.wav") << "old";
    std::ofstream(folder + "keep.txt") << "mine";
    run.app.DestroyForms();
    EXPECT_EQ(GetFileAttributesA((folder + "tmpsound.MID").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((folder + "tmpsound.wav").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA((folder + "keep.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA((folder + "keep.txt").c_str());
}

// Links a book may hold to start programs or open files on the machine:
// none reaches the shell, none shows a box, none changes the pages; the
// well-formed web and mail addresses still go to the shell.
TEST(EbookFWin, HostileLinksNeverReachTheShell) {
    TRun run(NewBook("hostile", FivePages()));
    TEbookF& f = *run.form;
    const std::string longName(5000, 'a');
    const std::vector<std::string> hostile = {
        "c:\\windows\\system32\\notepad.exe",
        "C:\\WINDOWS\\notepad.exe",
        "c:\\windows\\win.ini",
        "c:\\windows\\media\\chimes.wav",
        "notepad.exe",
        "file:///c:/windows/system32/notepad.exe",
        "FILE:c:\\windows\\notepad.exe",
        "\\\\server\\share\\setup.exe",
        "\\\\?\\c:\\windows\\system32\\notepad.exe",
        "\\\\.\\pipe\\x",
        "http:..\\..\\..\\windows\\system32\\notepad.exe",
        "http:c:\\windows\\system32\\notepad.exe",
        "https:\\\\server\\share\\x.exe",
        "http://example.org\\..\\..\\x.exe",
        "http://user:pass@example.org/",
        "http://example.org/\"&calc",
        "mailto:a@b.example\" c:\\x.exe",
        "mailto:",
        "javascript:alert(1)",
        "vbscript:msgbox(1)",
        "shell:startup",
        "ms-settings:",
        "..\\..\\..\\windows\\system32\\notepad.exe",
        "../../windows/notepad.exe",
        "http://example.org/" + longName,
        "mailto:" + longName + "@example.org",
        "c:\\" + longName + ".exe",
        longName + ".htm",
    };
    TDialogDriver driver({});
    for (const std::string& src : hostile) {
        bool handled = false;
        f.LviewerHotSpotClick(f.LViewer.get(), src, handled);
        EXPECT_TRUE(handled) << src.substr(0, 80);
        handled = false;
        f.RviewerHotSpotClick(f.RViewer.get(), src, handled);
        EXPECT_TRUE(handled) << src.substr(0, 80);
    }
    EXPECT_TRUE(run.shell.empty()) << run.shell[0].Target.substr(0, 80);
    EXPECT_TRUE(driver.Seen.empty());
    EXPECT_EQ(f.LViewer->DocumentTitle(), "P1");
    EXPECT_EQ(f.RViewer->DocumentTitle(), "P2");
    EXPECT_EQ(run.Spread(), "1,2");

    const std::vector<std::string> safe = {
        "http://www.example.org/", "https://example.org:8443/a/b?c=d#e",
        "HTTPS://EXAMPLE.ORG",     "mailto:ann@example.org",
        "http://[2001:db8::1]/",
    };
    for (const std::string& src : safe) {
        bool handled = false;
        f.RviewerHotSpotClick(f.RViewer.get(), src, handled);
    }
    ASSERT_EQ(run.shell.size(), safe.size());
    for (size_t i = 0; i < safe.size(); ++i) {
        EXPECT_EQ(run.shell[i].Target, safe[i]);
        EXPECT_FALSE(run.shell[i].Minimized);
    }
}

TEST(EbookFWin, UnwritableSettingsAreReportedAndExitGoesOn) {
    std::string exe = NewBook("readonly", FivePages());
    std::string folder = ExtractFilePath(exe);
    std::string ini = ChangeFileExt(exe, ".ini");
    CreateDirectoryA(ini.c_str(), nullptr); // a folder where the file should be
    std::ofstream(folder + "tmpsound.mp3") << "old";
    {
        TRun run(exe);
        TDialogDriver driver({{IDOK, false, ""}});
        run.app.DestroyForms();
        ASSERT_EQ(driver.Seen.size(), 1u);
        EXPECT_EQ(driver.Seen[0].Texts, std::vector<std::string>{"Unable to write to " + ini});
    }
    EXPECT_EQ(GetFileAttributesA((folder + "tmpsound.mp3").c_str()), INVALID_FILE_ATTRIBUTES);
    RemoveDirectoryA(ini.c_str());
}

TEST(EbookFWin, CommandsDuringARestoreWaitForIt) {
    TRun run(NewBook("queue", FivePages()));
    TEbookF& f = *run.form;
    // The F4 arrives while the next spread's pages are being restored: it
    // must run after that spread is whole, not in the middle of it.
    f.PumpIntervalMs = 0;
    PostMessageA(f.Handle(), WM_KEYDOWN, VK_F4, 1);
    f.btnfwdClick(nullptr);
    EXPECT_EQ(run.Spread(), "4,5");
    EXPECT_EQ(run.Status(0), "page 4 - map");
    EXPECT_EQ(Text(*f.LViewer).find("three"), std::string::npos) << Text(*f.LViewer);
    EXPECT_NE(Text(*f.RViewer).find("plain text end"), std::string::npos);
}

TEST(EbookFWin, CopyAboutAndPopupMenus) {
    TRun run(NewBook("copy", FivePages()));
    TEbookF& f = *run.form;
    auto clipboard = [] {
        std::string text;
        if (!OpenClipboard(nullptr)) return text;
        if (HANDLE h = GetClipboardData(CF_TEXT)) {
            if (const char* p = static_cast<const char*>(GlobalLock(h))) text = p;
            GlobalUnlock(h);
        }
        CloseClipboard();
        return text;
    };
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    f.Copy2Click(nullptr); // nothing selected: nothing copied
    EXPECT_EQ(clipboard(), "");
    f.RViewer->SelectAll();
    f.Copy2->Click();
    std::string copied = clipboard();
    EXPECT_EQ(copied.substr(0, 3), "two") << copied.substr(0, 40);
    EXPECT_NE(copied.find("xxxxxxxx"), std::string::npos);
    EXPECT_EQ(f.Copy1->Caption, "&Copy");
    EXPECT_EQ(f.Lpop.Items.Count(), 1);

    TDialogDriver driver({{IDOK, false, ""}});
    // Printing goes to the current printer without a dialog (there is no
    // printer here, so nothing comes out), and leaves the pages as they are.
    f.btnleftprintClick(nullptr);
    f.btnrightprintClick(nullptr);
    EXPECT_TRUE(driver.Seen.empty());
    EXPECT_EQ(f.RViewer->DocumentTitle(), "P2");
    f.About1Click(nullptr);
    ASSERT_EQ(driver.Seen.size(), 1u);
    ASSERT_EQ(driver.Seen[0].Texts.size(), 1u);
    const std::string& about = driver.Seen[0].Texts[0];
    EXPECT_NE(about.find("Quirewright version 4"), std::string::npos) << about;
    EXPECT_NE(about.find("free"), std::string::npos);
    EXPECT_NE(about.find("@"), std::string::npos);
    EXPECT_NE(about.find("http://"), std::string::npos);
}

TEST(EbookFWin, ComponentsAsLaidOut) {
    TRun run(NewBook("layout", FivePages()));
    TEbookF& f = *run.form;
    struct Button {
        TSpeedButton* b;
        int left;
        const char* hint;
    } buttons[] = {
        {f.btnleftprint.get(), 8, "Print Left Page"}, {f.btnfirst.get(), 64, "First Page"},
        {f.btnprev.get(), 88, "Previous Page"},       {f.btngopage.get(), 112, "Goto Page"},
        {f.btnfwd.get(), 136, "Next Page"},           {f.btnlast.get(), 160, "Last Page"},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.b->Left(), b.left) << b.hint;
        EXPECT_EQ(b.b->Top(), 2) << b.hint;
        EXPECT_EQ(b.b->Width(), 23) << b.hint;
        EXPECT_EQ(b.b->Height(), 22) << b.hint;
        EXPECT_EQ(b.b->Hint, b.hint);
        EXPECT_FALSE(b.b->Glyph().empty());
    }
    EXPECT_EQ(f.btnrightprint->Hint, "Print Right Page");
    EXPECT_EQ(f.Panel1->Height(), 30);
    EXPECT_EQ(f.LViewerPlace->Top(), 30);
    // The right print button keeps its distance to the right edge.
    int gap = f.Panel1->ClientWidth() - f.btnrightprint->Left();
    f.SetBounds(10, 10, 900, 600);
    EXPECT_EQ(f.Panel1->ClientWidth() - f.btnrightprint->Left(), gap);
    EXPECT_EQ(f.RViewerPlace->Width(), f.ClientWidth() / 2);
    EXPECT_EQ(f.StatusBar1->PanelWidth(1), f.StatusBar1->ClientWidth() / 2);
    RECT r;
    GetWindowRect(f.RViewer->Handle(), &r);
    EXPECT_EQ(r.right - r.left, f.ClientWidth() / 2);

    struct Item {
        TMenuItem* item;
        const char* caption;
        TShortCut sc;
    } items[] = {
        {f.View1, "&View", scNone},
        {f.First1, "&First", ShortCut(vkF2, scShift)},
        {f.Previous1, "P&revious", ShortCut(vkF2)},
        {f.page1, "&Page", ShortCut(vkF3)},
        {f.Next1, "&Next", ShortCut(vkF4)},
        {f.Last1, "&Last", ShortCut(vkF4, scShift)},
        {f.Options1, "&Options", scNone},
        {f.SinglePage1, "&Single Page", scNone},
        {f.N1, "-", scNone},
        {f.Owner1, "&Owner...", scNone},
        {f.Help1, "&Help", scNone},
        {f.About1, "&About", scNone},
    };
    for (const auto& i : items) {
        EXPECT_EQ(i.item->Caption, i.caption);
        EXPECT_EQ(i.item->ShortCut, i.sc) << i.caption;
    }
    for (THTMLViewer* v : {f.LViewer.get(), f.RViewer.get()}) {
        EXPECT_TRUE(v->ViewImages);
        EXPECT_EQ(v->BorderStyle, htNone);
        EXPECT_EQ(v->HistoryMaxCount, 0);
        EXPECT_EQ(v->DefFontName, "Times New Roman");
        EXPECT_EQ(v->DefPreFontName, "Courier New");
        EXPECT_EQ(v->DefOverLinkColor, 0x0000FFu); // red
        EXPECT_FALSE(v->NoSelect);
        EXPECT_EQ(v->CharSet, htDefaultCharSet);
        EXPECT_EQ(v->htOptions, htOverLinksActive | htNoLinkUnderline);
        for (double m :
             {v->PrintMarginLeft, v->PrintMarginRight, v->PrintMarginTop, v->PrintMarginBottom})
            EXPECT_EQ(m, 2);
    }
    EXPECT_EQ(f.MainMenu1.Items.Count(), 3);
    EXPECT_EQ(GetMenuItemCount(GetMenu(f.Handle())), 3);
}

TEST(EbookFWin, ClickOnALinkFollowsIt) {
    TRun run(NewBook("click", FivePages()));
    TEbookF& f = *run.form;
    f.Show();
    run.app.ProcessMessages();
    HWND v = f.LViewer->Handle();
    RECT r;
    GetClientRect(v, &r);
    POINT at{-1, -1};
    for (int y = 0; y < r.bottom && at.x < 0; y += 3)
        for (int x = 0; x < r.right; x += 3)
            if (f.LViewer->LinkAt(x, y) == "target.htm#deep") {
                at = {x, y};
                break;
            }
    ASSERT_GE(at.x, 0) << "no link on the page";
    SendMessageA(v, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    SendMessageA(v, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageA(v, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    run.app.ProcessMessages();
    EXPECT_EQ(f.LViewer->DocumentTitle(), "T");
    EXPECT_GT(f.LViewer->Position(), 0);
    EXPECT_EQ(run.Status(0), "page 1 - p1");
    EXPECT_TRUE(run.shell.empty());
}

TEST(EbookFWin, SoundFileThatCannotBeWrittenIsReported) {
    std::string exe = NewBook("soundlock", FivePages());
    std::string temp = ExtractFilePath(exe) + "tmpsound.MID";
    CreateDirectoryA(temp.c_str(), nullptr); // nothing can be written there
    {
        TRun run(exe);
        TDialogDriver driver({TDialogAnswer{IDOK, false, ""}});
        bool handled = false;
        run.form->LviewerHotSpotClick(run.form->LViewer.get(), "tune.mid", handled);
        ASSERT_EQ(driver.Seen.size(), 1u);
        ASSERT_EQ(driver.Seen[0].Texts.size(), 1u);
        EXPECT_NE(driver.Seen[0].Texts[0].find("tmpsound.MID"), std::string::npos)
            << driver.Seen[0].Texts[0];
        EXPECT_TRUE(run.shell.empty()); // nothing is played
    }
    RemoveDirectoryA(temp.c_str());
}

TEST(EbookFWin, PlacementOffEveryScreenKeepsTheDesignBounds) {
    struct Case {
        const char* ini;
        int left, width;
    } cases[] = {
        {"[EbookF]\r\nLeft=-30000\r\nTop=-30000\r\n", 192, 696},
        {"[EbookF]\r\nWidth=-5\r\n", 192, 696},
        {"[EbookF]\r\nLeft=0x20\r\nWidth=500\r\n", 32, 500},
    };
    for (const auto& c : cases) {
        std::string exe = NewBook("offscreen", FivePages());
        std::ofstream(ChangeFileExt(exe, ".ini"), std::ios::binary) << c.ini;
        TRun run(exe);
        EXPECT_EQ(run.form->Left(), c.left) << c.ini;
        EXPECT_EQ(run.form->Width(), c.width) << c.ini;
    }
}

// A window stored in the screen's corner comes back whole on the screen,
// one stored as a sliver comes back at the smallest size, and that size
// leaves every tool button its place.
TEST(EbookFWin, PlacementKeepsTheWindowOnItsMonitorAndUsable) {
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    struct Case {
        std::string ini;
        const char* what;
    } cases[] = {
        {"[EbookF]\r\nLeft=" + std::to_string(work.right - 30) +
             "\r\nTop=" + std::to_string(work.bottom - 20) + "\r\n",
         "in the corner"},
        {"[EbookF]\r\nWidth=1\r\nHeight=1\r\n", "a sliver"},
        {"[EbookF]\r\nLeft=-100\r\nTop=-50\r\nWidth=99999\r\nHeight=99999\r\n", "too large"},
    };
    for (const auto& c : cases) {
        std::string exe = NewBook("placement", FivePages());
        std::ofstream(ChangeFileExt(exe, ".ini"), std::ios::binary) << c.ini;
        TRun run(exe);
        TEbookF& f = *run.form;
        f.Show();
        run.app.ProcessMessages();
        RECT r;
        GetWindowRect(f.Handle(), &r);
        EXPECT_GE(r.left, work.left) << c.what;
        EXPECT_GE(r.top, work.top) << c.what;
        EXPECT_LE(r.right, work.right) << c.what;
        EXPECT_LE(r.bottom, work.bottom) << c.what;
        EXPECT_GE(r.right - r.left, f.Constraints.MinWidth) << c.what;
        EXPECT_GE(r.bottom - r.top, f.Constraints.MinHeight) << c.what;
        // The right print button stays clear of the page buttons.
        EXPECT_GE(f.btnrightprint->Left(), f.btnlast->Left() + f.btnlast->Width() + 8) << c.what;
        EXPECT_LE(f.btnrightprint->Left() + f.btnrightprint->Width(), f.Panel1->ClientWidth())
            << c.what;
        EXPECT_GT(f.LViewerPlace->Height(), 40) << c.what;
    }
    // The smallest size is also kept when the window is sized smaller.
    TRun run(NewBook("placement", FivePages()));
    run.form->SetBounds(100, 100, 50, 30);
    EXPECT_EQ(run.form->Width(), run.form->Constraints.MinWidth);
    EXPECT_EQ(run.form->Height(), run.form->Constraints.MinHeight);
    EXPECT_GE(run.form->Constraints.MinWidth, 240);
}

// A book whose archive was cut off: before a member's entry (the archive
// ends between members) or inside a member's data.
std::string CutBook(const char* folder, const std::string& member, size_t into) {
    TBytes archive = ArchiveOf(FivePages());
    // The member's entry: its name length, then its name.
    const std::string head =
        TArchiveBuilder().I32(static_cast<int32_t>(member.size())).Raw(member).Text();
    size_t at = std::string(archive.begin(), archive.end()).find(head);
    EXPECT_NE(at, std::string::npos) << member;
    archive.resize(at + into);
    std::string exe = NewBook(folder, {});
    const std::string book = BookExecutable(ReadAll(exe), archive);
    std::ofstream(exe, std::ios::binary | std::ios::trunc) << book;
    return exe;
}

// A page that cannot be read says which member and that the book is
// damaged, once per command (its pictures and the other page included);
// its viewer is then empty while the status panel names it, and the book
// goes on working.
TEST(EbookFWin, DamagedPagesAreNamedAndLeaveTheirViewerEmpty) {
    const std::string chapter = "c:\\build\\book\\chapter.html";
    struct Case {
        const char* folder;
        size_t into; // bytes of the member's entry left
        const char* first;
        const char* second;
    } cases[] = {
        {"cutbefore", 0, "The book is damaged: \"chapter.html\" could not be read.",
         "The book is damaged: \"map.gif\" could not be read."},
        {"cutinside", 4 + chapter.size() + 4 + 4 + 4 + 10,
         "The book is damaged: \"chapter.html\" could not be read (Cannot read file).",
         "The book is damaged: \"chapter.html\" could not be read (Cannot read file)."},
    };
    for (const auto& c : cases) {
        TDialogDriver driver({});
        TRun run(CutBook(c.folder, chapter, c.into));
        TEbookF& f = *run.form;
        EXPECT_TRUE(driver.Seen.empty()) << c.folder; // the first spread is whole
        EXPECT_EQ(f.LViewer->DocumentTitle(), "P1");
        f.btnfwdClick(nullptr); // chapter.html and the picture page map.gif
        ASSERT_EQ(driver.Seen.size(), 1u) << c.folder;
        EXPECT_EQ(driver.Seen[0].Texts, std::vector<std::string>{c.first}) << c.folder;
        EXPECT_EQ(run.Spread(), "3,4");
        EXPECT_EQ(run.Status(0), "page 3 - chapter");
        EXPECT_EQ(f.LViewer->DocumentTitle(), "") << c.folder;
        EXPECT_EQ(Text(*f.LViewer), "") << c.folder;
        EXPECT_EQ(run.Status(1), "page 4 - map");
        f.btnfwdClick(nullptr); // map.gif and end.txt
        ASSERT_EQ(driver.Seen.size(), 2u) << c.folder;
        EXPECT_EQ(driver.Seen[1].Texts, std::vector<std::string>{c.second}) << c.folder;
        EXPECT_EQ(run.Status(1), "page 5 - end");
        EXPECT_EQ(Text(*f.RViewer), "") << c.folder;
        f.btnfirstClick(nullptr);
        EXPECT_EQ(driver.Seen.size(), 2u) << c.folder;
        EXPECT_EQ(f.LViewer->DocumentTitle(), "P1") << c.folder;
        EXPECT_EQ(f.RViewer->DocumentTitle(), "P2") << c.folder;
    }
}

// A page that is not in the book, or of a kind that is not shown, leaves
// its viewer empty too, without a message.
TEST(EbookFWin, PagesThatAreNotShownLeaveTheirViewerEmpty) {
    std::vector<TArchiveFile> files = FivePages();
    files[0].Data = "bookbegin.htm\r\np1.htm\r\np2.htm\r\ngone.htm\r\nphoto.png\r\nbookend.htm\r\n";
    TDialogDriver driver({});
    TRun run(NewBook("notshown", files));
    TEbookF& f = *run.form;
    EXPECT_EQ(f.RViewer->DocumentTitle(), "P2");
    f.btnfwdClick(nullptr);
    EXPECT_EQ(run.Spread(), "3,4");
    EXPECT_EQ(run.Status(0), "page 3 - gone");
    EXPECT_EQ(run.Status(1), "page 4 - photo");
    EXPECT_EQ(f.LViewer->DocumentTitle(), "");
    EXPECT_EQ(f.RViewer->DocumentTitle(), "");
    EXPECT_TRUE(driver.Seen.empty());
}

// Takes all the address space that is left in pieces of 1 MB and more, so
// that no larger block can be allocated until it is given back.
class TAddressSpaceHog {
  public:
    TAddressSpaceHog() {
        for (SIZE_T size = SIZE_T{1} << 30; size >= (SIZE_T{1} << 20); size /= 2)
            while (void* p = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS))
                taken_.push_back(p);
    }
    ~TAddressSpaceHog() { GiveBack(); }
    void GiveBack() {
        for (void* p : taken_)
            VirtualFree(p, 0, MEM_RELEASE);
        taken_.clear();
    }

  private:
    std::vector<void*> taken_;
};

// Two large text pages when memory is short: one message in words for the
// spread, both viewers empty beside their status panels, and with memory
// back the book pages on and closes as before.
TEST(EbookFWin, PagesTooLargeForMemoryAreReportedAndTheBookGoesOn) {
    std::vector<TArchiveFile> files = FivePages();
    files[0].Data = "bookbegin.htm\r\np1.htm\r\np2.htm\r\nbig1.txt\r\nbig2.txt\r\nbookend.htm\r\n";
    std::string text;
    for (int i = 0; text.size() < (3u << 20); ++i)
        text += "line " + std::to_string(i) + " of a long text page\r\n";
    files.push_back({"big1.txt", "first " + text});
    files.push_back({"big2.txt", "second " + text});
    std::string exe = NewBook("lowmemory", files);
    TDialogDriver driver({});
    {
        TRun run(exe);
        TEbookF& f = *run.form;
        EXPECT_EQ(f.RViewer->DocumentTitle(), "P2");
        {
            TAddressSpaceHog hog;
            f.btnfwdClick(nullptr);
        }
        ASSERT_EQ(driver.Seen.size(), 1u);
        EXPECT_EQ(driver.Seen[0].Texts,
                  std::vector<std::string>{"Not enough memory to show this page."});
        EXPECT_EQ(run.Spread(), "3,4");
        EXPECT_EQ(run.Status(0), "page 3 - big1");
        EXPECT_EQ(run.Status(1), "page 4 - big2");
        EXPECT_EQ(Text(*f.LViewer), "");
        EXPECT_EQ(Text(*f.RViewer), "");
        f.btnprevClick(nullptr);
        EXPECT_EQ(f.LViewer->DocumentTitle(), "P1");
        EXPECT_EQ(f.RViewer->DocumentTitle(), "P2");
        f.btnfwdClick(nullptr);
        EXPECT_EQ(driver.Seen.size(), 1u);
        EXPECT_EQ(Text(*f.LViewer).substr(0, 12), "first line 0");
        EXPECT_EQ(Text(*f.RViewer).substr(0, 13), "second line 0");
        run.app.DestroyForms();
    }
    EXPECT_NE(ReadAll(ChangeFileExt(exe, ".ini")).find("[Settings]"), std::string::npos);
}

TEST(EbookFWin, RelativePathKeepsItsFilesBesideTheBook) {
    std::string exe = NewBook("relative", FivePages());
    std::string folder = ExtractFilePath(exe);
    char was[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, was);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    {
        TRun run("Sample.exe");
        SetCurrentDirectoryA(was); // the program's own folder is what counts
        EXPECT_TRUE(run.form->HasPages);
        EXPECT_EQ(LowerCaseAscii(run.form->ProgramFolder), LowerCaseAscii(folder));
        bool handled = false;
        run.form->LviewerHotSpotClick(run.form->LViewer.get(), "tune.mid", handled);
        ASSERT_EQ(run.shell.size(), 1u);
        EXPECT_EQ(ReadAll(folder + "tmpsound.MID"), "MThd fake midi bytes");
        run.app.DestroyForms();
    }
    SetCurrentDirectoryA(was);
    EXPECT_EQ(GetFileAttributesA((folder + "tmpsound.MID").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(ReadAll(folder + "Sample.ini").find("[Settings]"), std::string::npos);
}

// Closing the window the way a user does: the close message ends the
// message loop, the settings are written and the form is freed, and no
// handler runs on a control that is already gone (the menu bar is taken
// off last and resizes the window).
TEST(EbookFWin, ClosingTheWindowTouchesNoFreedControl) {
    std::string exe = NewBook("close", FivePages());
    long before = AccessViolationsSeen();
    {
        TRun run(exe);
        run.form->Show();
        run.app.ProcessMessages();
        PostMessageA(run.form->Handle(), WM_CLOSE, 0, 0);
        run.app.Run();
        EXPECT_TRUE(run.app.Terminated());
        EXPECT_EQ(run.app.MainForm(), nullptr);
    }
    EXPECT_EQ(AccessViolationsSeen() - before, 0);
    EXPECT_NE(ReadAll(ChangeFileExt(exe, ".ini")).find("[Settings]"), std::string::npos);
}
