// The duoleaf program: one main window that shows the book appended to
// this executable, and the message loop until it closes.
#include <windows.h>

#include "duoleaf/app/EbookF_win.h"
#include "duoleaf/forms/Dialogs_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        TApplication app;
        app.Initialize();
        app.CreateForm<TEbookF>();
        app.Run();
    } catch (const std::exception& e) {
        ShowErrorBox(e.what());
        return 1;
    }
    return 0;
}
