/* Reads a running duoleaf window from outside, as the end-to-end test's
   eyes: its caption, its bounds, whether a popup menu is showing, the first
   line of the clipboard's text, where its tool buttons are, the hint
   showing, and its status bar panels; "close" asks it to close; "box" prints
   the text of a message box with that caption and presses its OK button.
   Built by the win32 build (tests/duoleaf/CMakeLists.txt) as
   duoleaf_e2e_probe.exe, which e2e_duoleaf.sh runs.
   Usage: duoleaf_e2e_probe.exe <window caption> [close | box] */
#include <windows.h>

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

static HWND status_bar;
static HWND top;

/* Our flat buttons: 23 x 22 children of our control class; printed by their
   left edge on the panel with their centre in screen coordinates, so the
   test can click them where a user would. */
static BOOL CALLBACK find_buttons(HWND h, LPARAM lp) {
    char cls[64];
    RECT r, p;
    (void)lp;
    GetClassNameA(h, cls, sizeof cls);
    GetWindowRect(h, &r);
    if (strcmp(cls, "DuoleafControl") == 0 && r.right - r.left == 23 && r.bottom - r.top == 22) {
        p = r;
        MapWindowPoints(HWND_DESKTOP, GetParent(h), (POINT*)&p, 2);
        printf("button%ld=%ld,%ld\n", (long)p.left, (long)(r.left + r.right) / 2,
               (long)(r.top + r.bottom) / 2);
    }
    return TRUE;
}

static BOOL CALLBACK find_tip(HWND h, LPARAM lp) {
    char cls[64], text[256];
    (void)lp;
    GetClassNameA(h, cls, sizeof cls);
    if (_stricmp(cls, "tooltips_class32") == 0 && IsWindowVisible(h)) {
        /* The text of another process's tooltip comes only by message. */
        text[0] = 0;
        SendMessageA(h, WM_GETTEXT, sizeof text, (LPARAM)text);
        printf("tip=%s\n", text);
    }
    return TRUE;
}

static BOOL CALLBACK find_status(HWND h, LPARAM lp) {
    char cls[64];
    (void)lp;
    GetClassNameA(h, cls, sizeof cls);
    if (_stricmp(cls, STATUSCLASSNAMEA) == 0) {
        status_bar = h;
        return FALSE;
    }
    return TRUE;
}

/* The message of a message box: its static control with text. */
static char box_text[512];
static BOOL CALLBACK find_box_text(HWND h, LPARAM lp) {
    char cls[64];
    (void)lp;
    GetClassNameA(h, cls, sizeof cls);
    if (_stricmp(cls, "Static") == 0 && GetWindowTextA(h, box_text, sizeof box_text) > 0)
        return FALSE;
    return TRUE;
}

int main(int argc, char** argv) {
    HWND w;
    DWORD pid = 0;
    HANDLE proc;
    char* remote;
    char text[512];
    int parts, i;
    if (argc < 2) return 2;
    if (argc > 2 && strcmp(argv[2], "box") == 0) {
        HWND box = FindWindowA("#32770", argv[1]);
        if (!box) {
            printf("no box\n");
            return 1;
        }
        box_text[0] = 0;
        EnumChildWindows(box, find_box_text, 0);
        printf("box=%s\n", box_text);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return 0;
    }
    w = FindWindowA(NULL, argv[1]);
    if (!w) {
        printf("no window\n");
        return 1;
    }
    if (argc > 2 && strcmp(argv[2], "close") == 0) {
        PostMessageA(w, WM_CLOSE, 0, 0);
        return 0;
    }
    GetWindowTextA(w, text, sizeof text);
    printf("caption=%s\n", text);
    {
        HWND menu = FindWindowA("#32768", NULL);
        printf("popup=%d\n", menu && IsWindowVisible(menu) ? 1 : 0);
    }
    if (OpenClipboard(NULL)) {
        HANDLE h = GetClipboardData(CF_TEXT);
        const char* p = h ? (const char*)GlobalLock(h) : NULL;
        char line[200] = "";
        if (p) {
            size_t n = strcspn(p, "\r\n");
            if (n >= sizeof line) n = sizeof line - 1;
            memcpy(line, p, n);
            line[n] = 0;
            GlobalUnlock(h);
        }
        CloseClipboard();
        printf("clipboard=%s\n", line);
    }
    printf("maximized=%d\n", IsZoomed(w) ? 1 : 0);
    {
        RECT r;
        GetWindowRect(w, &r);
        printf("bounds=%ld,%ld,%ld,%ld\n", (long)r.left, (long)r.top, (long)r.right,
               (long)r.bottom);
    }
    top = w;
    EnumChildWindows(w, find_buttons, 0);
    EnumThreadWindows(GetWindowThreadProcessId(w, NULL), find_tip, 0);
    EnumChildWindows(w, find_status, 0);
    if (!status_bar) {
        printf("no status bar\n");
        return 1;
    }
    GetWindowThreadProcessId(w, &pid);
    proc = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    remote = proc ? (char*)VirtualAllocEx(proc, NULL, 4096, MEM_COMMIT, PAGE_READWRITE) : NULL;
    if (!remote) {
        printf("no access\n");
        return 1;
    }
    parts = (int)SendMessageA(status_bar, SB_GETPARTS, 0, 0);
    for (i = 0; i < parts; ++i) {
        SIZE_T got = 0;
        memset(text, 0, sizeof text);
        WriteProcessMemory(proc, remote, text, sizeof text, &got);
        SendMessageA(status_bar, SB_GETTEXTA, (WPARAM)i, (LPARAM)remote);
        ReadProcessMemory(proc, remote, text, sizeof text - 1, &got);
        printf("status%d=%s\n", i, text);
    }
    VirtualFreeEx(proc, remote, 0, MEM_RELEASE);
    CloseHandle(proc);
    return 0;
}
