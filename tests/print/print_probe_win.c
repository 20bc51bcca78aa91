/* The print tests' hands on the Windows side, built with mingw by the
   scripts of this folder:
     print_probe.exe printer          prints the default printer's name,
                                      resolution and printable area (wine
                                      makes the print queue's default
                                      printer the default at each start)
     print_probe.exe dialog [FROM TO] waits for the print dialog, sets the
                                      page range FROM..TO (when given) as a
                                      user would and presses OK
     print_probe.exe dump             lists the print dialog's controls
     print_probe.exe face NAME...     prints the face the system gives a
                                      font asked for by each NAME */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

/* Control ids of the system's print dialog template. */
enum { PagesRadio = 0x422, FromEdit = 0x480, ToEdit = 0x481 };

static int printer(void) {
    char def[256];
    DWORD n = sizeof def;
    HDC dc;
    if (!GetDefaultPrinterA(def, &n)) {
        printf("error=no default printer\n");
        return 1;
    }
    dc = CreateDCA("WINSPOOL", def, NULL, NULL);
    if (!dc) {
        printf("error=no device context for %s\n", def);
        return 1;
    }
    printf("printer=%s\n", def);
    printf("dpi=%d %d\n", GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY));
    printf("offset=%d %d\n", GetDeviceCaps(dc, PHYSICALOFFSETX),
           GetDeviceCaps(dc, PHYSICALOFFSETY));
    printf("printable=%d %d\n", GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    printf("paper=%d %d\n", GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, PHYSICALHEIGHT));
    DeleteDC(dc);
    return 0;
}

static HWND wait_dialog(int seconds) {
    int i;
    for (i = 0; i < seconds * 10; ++i) {
        HWND d = FindWindowA("#32770", "Print");
        if (d && IsWindowVisible(d)) return d;
        Sleep(100);
    }
    return NULL;
}

static BOOL CALLBACK dump_child(HWND h, LPARAM lp) {
    char cls[64], text[128];
    (void)lp;
    GetClassNameA(h, cls, sizeof cls);
    text[0] = 0;
    SendMessageA(h, WM_GETTEXT, sizeof text, (LPARAM)text);
    printf("control=0x%x %s \"%s\"%s\n", GetDlgCtrlID(h), cls, text,
           IsWindowEnabled(h) ? "" : " disabled");
    return TRUE;
}

/* The face the system gives for a font of each name asked for. */
static int faces(int n, char** names) {
    HDC dc = CreateCompatibleDC(NULL);
    int i;
    for (i = 0; i < n; ++i) {
        char face[LF_FACESIZE];
        HFONT f =
            CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, names[i]);
        HGDIOBJ old = SelectObject(dc, f);
        face[0] = 0;
        GetTextFaceA(dc, sizeof face, face);
        printf("face=%s=%s\n", names[i], face);
        SelectObject(dc, old);
        DeleteObject(f);
    }
    DeleteDC(dc);
    return 0;
}

int main(int argc, char** argv) {
    HWND d;
    if (argc >= 2 && strcmp(argv[1], "printer") == 0) return printer();
    if (argc >= 2 && strcmp(argv[1], "face") == 0) return faces(argc - 2, argv + 2);
    if (argc < 2 || (strcmp(argv[1], "dialog") != 0 && strcmp(argv[1], "dump") != 0)) {
        fprintf(stderr, "usage: print_probe printer | dialog [FROM TO] | dump | face NAME...\n");
        return 2;
    }
    d = wait_dialog(30);
    if (!d) {
        printf("error=no print dialog\n");
        return 1;
    }
    if (strcmp(argv[1], "dump") == 0) {
        EnumChildWindows(d, dump_child, 0);
        return 0;
    }
    if (argc == 4) {
        SendDlgItemMessageA(d, PagesRadio, BM_CLICK, 0, 0);
        SetDlgItemTextA(d, FromEdit, argv[2]);
        SetDlgItemTextA(d, ToEdit, argv[3]);
    }
    /* Posted, as a click would be: the dialog ends while this returns. */
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(d, IDOK));
    printf("dialog=ok\n");
    return 0;
}
