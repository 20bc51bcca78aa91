// ReaderClass, start-up and shutdown: the order of Setup matters, later
// steps read what earlier ones set (the book before the sizes, the sizes
// before the images, the images before the first page).
#include "reader/app/ReaderClass_win.h"

#include <new>
#include <string>
#include <utility>

#include "base/MyClasses.h"
#include "reader/app/regstuff.h"
#include "reader/book/bookstyle.h"
#include "reader/book/loading.h"
#include "reader/imaging/embed.h"

namespace pagorix {

// Brings the reader's window up and stores the current page when it goes down. RunReader creates
// the window, Setup opens the book and builds what is drawn from it, and BeforeDestroy writes the
// page back. Start-up failures travel as EReaderStart, which carries the user's text and the exit
// code to RunReader, where they become a message box and the return value.
TPagorix::TPagorix(std::unique_ptr<TBook> B) : Book(std::move(B)) {}

TPagorix::~TPagorix() {
    // PageSurface does not own what it points to, so it is cleared before Surface is freed with
    // this object; a pointer to another surface is left alone.
    if (PageSurface == Surface.get()) PageSurface = nullptr;
}

const TMessageTable& TPagorix::MessageTable() const {
    static const TMessageEntry E[] = {{WM_PAINT, Handler(&TPagorix::WmPaint)},
                                      {WM_SYSCOMMAND, Handler(&TPagorix::WmSysCommand)},
                                      {WM_ACTIVATE, Handler(&TPagorix::WmActivate)},
                                      {WM_CAPTURECHANGED, Handler(&TPagorix::WmCaptureChanged)}};
    // The 4 is the number of entries in E, written by hand, so it has to change along with the
    // list.
    static const TMessageTable T{&WinMessageTable(), E, 4};
    return T;
}

void TPagorix::Create() {
    try {
        TWin::Create();
    } catch (const std::bad_alloc&) {
        throw EReaderStart(NoMemoryToOpenText, 2);
    }
}

void TPagorix::AfterCreate() {
    Setup();
}

void TPagorix::Setup() {
    PrepareBoxCanvas();
    HoldTicks = 1000;
    ButtonDown = false;
    FadeTick = FadeIdle;
    SetTimer(Handle, ReaderTimerId, ReaderTimerPeriod, nullptr);
    DraggingWindow = false;
    SetWindowStyle(WS_SYSMENU);
    OpenBook();
    // The handlers are set only after OpenBook, so its jump to the stored page does not reach
    // PageChanged while there are no surfaces yet.
    Book->OnPageChange = [this] { PageChanged(); };
    Book->OnEnd = [this] { ShowTheEnd(); };
    ViewWidth = Book->BookWidth;
    CreateSurfaces();
    PlaceWindow();
    Orientation = 0;
    BuildControls();
    BuildSlider();
    BuildBackground();
    CreateLinkMap();
    FitWidth();
    ComposePage();
    FirstLaunch();
    LastSpaceTurn = 0;
    History.clear();
}

void TPagorix::OpenBook() {
    InfoBox.reset();
    // A book handed to the constructor skips this block, so its stored page is not restored
    // either.
    if (!Book) {
        Book = std::make_unique<TBook>();
        std::unique_ptr<TFile> Source = OpenBookSource();
        if (!Source)
            throw EReaderStart("No book was found. Looked for:\r\n"
                               "- the book inside this program\r\n"
                               "- book.bin in the current folder\r\n"
                               "- c:\\save\\book.bin",
                               1);
        try {
            LoadBook(*Book, std::move(Source), [this] { ShowBookInfo(); });
        } catch (const EBookMemory&) {
            InfoBox.reset();
            throw EReaderStart(NoMemoryToOpenText, 2);
        } catch (const std::exception& E) {
            InfoBox.reset();
            throw EReaderStart("The book could not be loaded:\r\n" + WrapText(E.what(), 50), 2);
        }
        const std::string Stored = ReadSetting(BookKey(), "LastViewedPage");
        if (!Stored.empty()) Book->GoToPage(StoredPage(Stored));
    }
    // BeforeDestroy stores the page only when this is set, so a failed load writes no setting.
    Opened = true;
    SetCaption(Book->Title + CaptionSuffix);
    if (InfoBox) {
        // Loading time counts toward the minimum: after a load of 2000 ms there is no wait. The
        // unsigned subtraction also holds when the tick count wraps: from 0xFFFFFF00 to 0x100 it
        // gives 512.
        while (GetTickCount() - InfoShownAt < SplashMinimum) {
            InfoBox->ProcessPendingMessage();
            Sleep(1); // the box has nothing to do between its messages
        }
        InfoBox->Terminate();
        InfoBox.reset();
    }
}

void TPagorix::ShowBookInfo() {
    InfoBox = ShowInfoBox(BookInfoText(), "Information");
    InfoShownAt = GetTickCount();
}

std::string TPagorix::BookInfoText() const {
    // The qualifier is needed because the member of the same name hides the free function.
    return pagorix::BookInfoText(*Book);
}

std::string TPagorix::BookKey() const {
    return pagorix::BookKey(*Book);
}

void TPagorix::FirstLaunch() {
    if (ReadSetting("Setup", "FirstLaunch") == "True") return;
    // Written before the box opens, so the greeting does not return if the program ends while the
    // box is up.
    WriteSetting("Setup", "FirstLaunch", "True");
    MessageBox("Congratulations, this is your first Pagorix!\r\n"
               "Move your mouse over the page to discover hidden buttons.\r\n"
               "This message will not appear again.\r\n"
               "Thank you.",
               "Congratulations!", {"Continue"});
}

void TPagorix::BeforeDestroy() {
    if (Opened && Book) WriteSetting(BookKey(), "LastViewedPage", std::to_string(Book->PageIndex));
    // Destruction can also follow a start-up that failed early, hence the tests for a handle here
    // and an opened book above.
    if (Handle != nullptr) KillTimer(Handle, ReaderTimerId);
    PageSurface = nullptr;
}

void SayNoMemory(const char* Text) {
    try {
        MessageBox(Text, "Pagorix", {"Ok"});
    } catch (const std::bad_alloc&) {
        // Not even the box could be had: the reader goes on without it.
    }
}

int RunReader() {
    DefaultFont();
    SetClassIcon(LoadIconA(GetModuleHandleA(nullptr), "MAINICON"));
    TWinPtr<TPagorix> Main;
    try {
        // Styles that are already filled are kept, so a second call does not build them again.
        if (Styles.empty()) InitStyles();
        EmbedStartup();
        Main = NewWin<TPagorix>(nullptr);
    } catch (const EReaderStart& E) {
        // The window is freed before the box is shown. This handler must stay ahead of the one for
        // std::exception, which would also catch EReaderStart and lose its exit code.
        Main.reset();
        // Start-up may have failed before Setup prepared the canvas, so it is prepared here for
        // the box.
        PrepareBoxCanvas();
        MessageBox(E.what(), "Pagorix", {"Ok"});
        return E.ExitCode;
    } catch (const std::bad_alloc&) {
        Main.reset();
        try {
            // Memory has just run out, so this call can fail as well and has a handler of its own.
            PrepareBoxCanvas();
        } catch (const std::bad_alloc&) {
            return 2; // not even the box's canvas: nothing to say it with
        }
        SayNoMemory(NoMemoryToOpenText);
        return 2;
    } catch (const std::exception& E) {
        Main.reset();
        PrepareBoxCanvas();
        MessageBox(std::string("Pagorix could not start:\r\n") + WrapText(E.what(), 50), "Pagorix",
                   {"Ok"});
        return 2;
    }
    Main->Show();
    Main->Run();
    Main.reset();
    return 0;
}

} // namespace pagorix
